#pragma once

#include "engine/actions/TransitionMoveInL.h"

namespace engine {

/// The incoming scene moves in from the top over the outgoing one.
class TransitionMoveInT : public TransitionMoveInL {
public:
    static TransitionMoveInT* create(float t, Scene* scene);

protected:
    TransitionMoveInT() = default;

    void initScenes() override;
};

}  // namespace engine
