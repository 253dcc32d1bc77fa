#pragma once

#include "engine/actions/TransitionMoveInL.h"

namespace engine {

/// The incoming scene moves in from the right over the outgoing one.
class TransitionMoveInR : public TransitionMoveInL {
public:
    static TransitionMoveInR* create(float t, Scene* scene);

protected:
    TransitionMoveInR() = default;

    void initScenes() override;
};

}  // namespace engine
