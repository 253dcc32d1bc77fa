#pragma once

#include "engine/actions/TransitionEaseScene.h"
#include "engine/actions/TransitionScene.h"

namespace engine {

/// The incoming scene moves in from the left over the outgoing one.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionMoveInL* create(float t, Scene* scene);

    /// The move of the incoming scene to its place.
    virtual ActionInterval* action();
    /// Slows down towards the end.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    TransitionMoveInL() = default;

    void startTransition() override;

    /// Puts the incoming scene where it moves in from.
    virtual void initScenes();
};

}  // namespace engine
