#pragma once

#include "engine/actions/TransitionEaseScene.h"
#include "engine/actions/TransitionGridProxy.h"
#include "engine/actions/TransitionScene.h"

namespace engine {

/// The outgoing scene, on top, switches off tile by tile in a random order over the incoming
/// one.
class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionTurnOffTiles* create(float t, Scene* scene);

    /// The action unchanged.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    /// The grid node leaves first.
    void onExit() override;
    /// The incoming scene, then the outgoing one through the grid node.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionTurnOffTiles() = default;

    void startTransition() override;

    /// The outgoing scene on top.
    void sceneOrder() override;

    TransitionGridProxy _outSceneProxy;
};

}  // namespace engine
