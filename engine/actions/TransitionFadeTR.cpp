#include "engine/actions/TransitionFadeTR.h"

#include "engine/actions/CallFunc.h"
#include "engine/actions/FadeOutTRTiles.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/StopGrid.h"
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

void TransitionFadeTR::onEnter() {
    TransitionScene::onEnter();
    _outSceneProxy.enter(_outScene);

    ActionInterval* wave = actionWithSize(TransitionGridProxy::tileGridSize());
    Action* timeline = nullptr;
    if (wave != nullptr && _outSceneProxy.get() != nullptr) {
        timeline =
            Sequence::create(easeActionWithAction(wave), CallFunc::create([this] { finish(); }),
                             StopGrid::create(), nullptr);
    }
    runTransitionAction(_outSceneProxy.get(), timeline);
}

void TransitionFadeTR::onExit() {
    _outSceneProxy.exit();
    TransitionScene::onExit();
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        _outSceneProxy.visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    } else {
        _inScene->visit(renderer, transform, flags);
        _outSceneProxy.visit(renderer, transform, flags);
    }
}

}  // namespace engine
