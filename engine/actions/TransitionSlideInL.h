#pragma once

#include "engine/actions/TransitionEaseScene.h"
#include "engine/actions/TransitionScene.h"

namespace engine {

/// Both scenes slide to the right, the incoming one in from the left; the outgoing scene stays
/// on top.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSlideInL* create(float t, Scene* scene);

    /// Slows down towards the end.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    /// The move of either scene; each scene gets one of its own.
    virtual ActionInterval* action();

protected:
    /// The scenes meet half a point apart, so that no seam shows between them.
    static constexpr float kAdjustFactor = 0.5f;

    TransitionSlideInL() = default;

    void startTransition() override;

    /// Puts the incoming scene where it slides in from.
    virtual void initScenes();
    void sceneOrder() override;
};

}  // namespace engine
