/*
 * The shared tile-fade transition. At start it wraps the outgoing scene in a grid proxy and takes
 * its wave from the overridable actionWithSize. It runs the timeline that the proxy builds from
 * that wave. Drawing goes through the proxy, and exit releases it before the shared exit.
 */
#include "engine/actions/TransitionFadeTR.h"

#include "engine/actions/FadeOutTRTiles.h"
#include "engine/scene/NodeGrid.h"

namespace engine {

void TransitionFadeTR::sceneOrder() {
    _isInSceneOnTop = false;
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) {
    return FadeOutTRTiles::create(_duration, size);
}

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action) {
    return action;
}

void TransitionFadeTR::startTransition() {
    _outSceneProxy.enter(_outScene.get());

    // Subclasses change only this call, so every wave shares the proxy's tile grid size.
    ActionInterval* wave = actionWithSize(TransitionGridProxy::tileGridSize());
    runTransitionAction(_outSceneProxy.get(), _outSceneProxy.timeline(wave, this, this));
}

void TransitionFadeTR::onExit() {
    _outSceneProxy.exit();
    TransitionScene::onExit();
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    drawScenes(renderer, transform, flags, _outSceneProxy.get());
}

}  // namespace engine
