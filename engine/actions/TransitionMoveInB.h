#pragma once

#include "engine/actions/TransitionMoveInL.h"

namespace engine {

/// The incoming scene moves in from the bottom over the outgoing one.
class TransitionMoveInB : public TransitionMoveInL {
public:
    static TransitionMoveInB* create(float t, Scene* scene);

protected:
    TransitionMoveInB() = default;

    void initScenes() override;
};

}  // namespace engine
