#pragma once

#include "engine/actions/TransitionEaseScene.h"
#include "engine/actions/TransitionGridProxy.h"
#include "engine/actions/TransitionScene.h"

namespace engine {

/// The outgoing scene splits into three columns that slide out up and down; halfway the
/// incoming scene slides in the same way.
class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSplitCols* create(float t, Scene* scene);

    /// One half of the split: three columns over half the duration.
    virtual ActionInterval* action();
    /// Eased in and out at rate 3.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    /// The grid node leaves first.
    void onExit() override;
    /// The grid node alone: it shows the outgoing scene, then the incoming one.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    /// Halfway: the grid node shows the incoming scene from now on.
    void switchTargetToInscene();

protected:
    TransitionSplitCols() = default;

    void startTransition() override;

    TransitionGridProxy _gridProxy;
};

}  // namespace engine
