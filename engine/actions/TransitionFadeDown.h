#pragma once

#include "engine/actions/TransitionFadeTR.h"

namespace engine {

/// The outgoing scene fades out row by row from the top downward.
class TransitionFadeDown : public TransitionFadeTR {
public:
    static TransitionFadeDown* create(float t, Scene* scene);

    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeDown() = default;
};

}  // namespace engine
