#pragma once

#include "engine/actions/TransitionFadeTR.h"

namespace engine {

/// The outgoing scene fades out row by row from the bottom upward.
class TransitionFadeUp : public TransitionFadeTR {
public:
    static TransitionFadeUp* create(float t, Scene* scene);

    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeUp() = default;
};

}  // namespace engine
