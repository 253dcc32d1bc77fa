#include "engine/actions/TransitionTurnOffTiles.h"

#include <new>

#include "engine/actions/CallFunc.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/StopGrid.h"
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

void TransitionTurnOffTiles::onEnter() {
    TransitionScene::onEnter();
    _outSceneProxy.enter(_outScene);

    ActionInterval* tiles = TurnOffTiles::create(_duration, TransitionGridProxy::tileGridSize());
    Action* timeline = nullptr;
    if (tiles != nullptr && _outSceneProxy.get() != nullptr) {
        timeline =
            Sequence::create(easeActionWithAction(tiles), CallFunc::create([this] { finish(); }),
                             StopGrid::create(), nullptr);
    }
    runTransitionAction(_outSceneProxy.get(), timeline);
}

void TransitionTurnOffTiles::onExit() {
    _outSceneProxy.exit();
    TransitionScene::onExit();
}

void TransitionTurnOffTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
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
