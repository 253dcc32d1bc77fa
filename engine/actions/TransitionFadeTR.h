#pragma once

#include "engine/actions/TransitionEaseScene.h"
#include "engine/actions/TransitionGridProxy.h"
#include "engine/actions/TransitionScene.h"

namespace engine {

/// The outgoing scene, on top, fades out tile by tile in a wave over the incoming one: from
/// the bottom-left corner toward the top-right one here; the subclasses run other waves.
class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
public:
    /// The wave over a grid of the size.
    virtual ActionInterval* actionWithSize(const Size& size);
    /// The action unchanged.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    /// The grid node leaves first.
    void onExit() override;
    /// The incoming scene, then the outgoing one through the grid node.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionFadeTR() = default;

    void startTransition() override;

    /// The outgoing scene on top.
    void sceneOrder() override;

    TransitionGridProxy _outSceneProxy;
};

}  // namespace engine
