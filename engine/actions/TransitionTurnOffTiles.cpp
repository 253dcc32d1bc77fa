/*
 * Enters a grid node around the outgoing scene and runs TurnOffTiles on it over the whole
 * duration, with no easing. The outgoing scene is ordered on top, so the incoming one shows
 * through as tiles switch off. The grid node leaves before the transition's own exit.
 */
#include "engine/actions/TransitionTurnOffTiles.h"

#include <new>

#include "engine/actions/TurnOffTiles.h"
#include "engine/scene/NodeGrid.h"

namespace engine {

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionTurnOffTiles();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionTurnOffTiles::sceneOrder() {
    _isInSceneOnTop = false;
}

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action) {
    return action;
}

void TransitionTurnOffTiles::startTransition() {
    _outSceneProxy.enter(_outScene.get());

    // create uses seed 0, so each start reseeds the generator and every run switches the tiles off
    // in the same order.
    ActionInterval* tiles = TurnOffTiles::create(_duration, TransitionGridProxy::tileGridSize());
    runTransitionAction(_outSceneProxy.get(), _outSceneProxy.timeline(tiles, this, this));
}

void TransitionTurnOffTiles::onExit() {
    _outSceneProxy.exit();
    TransitionScene::onExit();
}

void TransitionTurnOffTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    drawScenes(renderer, transform, flags, _outSceneProxy.get());
}

}  // namespace engine
