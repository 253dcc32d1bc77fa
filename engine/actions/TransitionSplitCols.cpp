/*
 * Runs the split on a grid node entered around the outgoing scene. Over the duration it plays the
 * split for one half, switches the grid node's target to the incoming scene, and then plays the
 * same split reversed for the other half. The grid node leaves before the transition's own exit
 * and is visited after the scene draws itself.
 */
#include "engine/actions/TransitionSplitCols.h"

#include <new>

#include "engine/actions/CallFunc.h"
#include "engine/actions/EaseInOut.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/SplitCols.h"
#include "engine/scene/NodeGrid.h"

namespace engine {

TransitionSplitCols* TransitionSplitCols::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionSplitCols();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

ActionInterval* TransitionSplitCols::action() {
    return SplitCols::create(_duration / 2.0f, 3);
}

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
    return EaseInOut::create(action, 3.0f);
}

void TransitionSplitCols::startTransition() {
    _gridProxy.enter(_outScene.get());

    ActionInterval* split = action();
    ActionInterval* halves = nullptr;
    // If the split or the grid node is null, halves stays null and is still passed to the proxy's
    // timeline.
    if (split != nullptr && _gridProxy.get() != nullptr) {
        // The reverse closes the columns back up, now showing the incoming scene because the
        // target changed halfway.
        halves = Sequence::create(split, CallFunc::create([this] { switchTargetToInscene(); }),
                                  split->reverse(), nullptr);
    }
    runTransitionAction(_gridProxy.get(), _gridProxy.timeline(halves, this, this));
}

void TransitionSplitCols::onExit() {
    _gridProxy.exit();
    TransitionScene::onExit();
}

void TransitionSplitCols::switchTargetToInscene() {
    if (_gridProxy.get() != nullptr) {
        _gridProxy.get()->setTarget(_inScene.get());
    }
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    _gridProxy.visit(renderer, transform, flags);
}

}  // namespace engine
