#pragma once

#include "engine/actions/TransitionFadeTR.h"

namespace engine {

/// The outgoing scene fades out tile by tile from the top-right corner toward the bottom-left.
class TransitionFadeBL : public TransitionFadeTR {
public:
    static TransitionFadeBL* create(float t, Scene* scene);

    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeBL() = default;
};

}  // namespace engine
