#pragma once

#include "engine/actions/TransitionEaseScene.h"
#include "engine/actions/TransitionScene.h"

namespace engine {

/// The outgoing scene shrinks while the incoming one grows.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionShrinkGrow* create(float t, Scene* scene);

    /// Slows down towards the end.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    TransitionShrinkGrow() = default;

    void startTransition() override;
};

}  // namespace engine
