/*
 * Shrinks the outgoing scene while the incoming one grows from a scale of 0.001, both eased out at
 * rate 2 over the whole duration. Only the outgoing scene's sequence calls finish, once its shrink
 * is done.
 */
#include "engine/actions/TransitionShrinkGrow.h"

#include <new>

#include "engine/actions/CallFunc.h"
#include "engine/actions/EaseOut.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"

namespace engine {

TransitionShrinkGrow* TransitionShrinkGrow::create(float t, Scene* scene) {
    // The null check comes before initWithDuration, so a failed allocation never has init called
    // on it.
    auto* transition = new (std::nothrow) TransitionShrinkGrow();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionShrinkGrow::startTransition() {
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // The anchors differ, so the incoming scene grows about a point two thirds across and the
    // outgoing one shrinks about a point one third across.
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));

    ActionInterval* scaleOut = ScaleTo::create(_duration, 0.01f);
    ActionInterval* scaleIn = ScaleTo::create(_duration, 1.0f);
    runTransitionAction(_inScene.get(), easeActionWithAction(scaleIn));
    runTransitionAction(_outScene.get(),
                        Sequence::create(easeActionWithAction(scaleOut),
                                         CallFunc::create([this] { finish(); }), nullptr));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

}  // namespace engine
