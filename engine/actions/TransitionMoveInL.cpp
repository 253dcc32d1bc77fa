/*
 * Slides the incoming scene to the origin with an ease-out move and then calls finish. Subclasses
 * change the start position through initScenes, or the move and its ease through action and
 * easeActionWithAction.
 */
#include "engine/actions/TransitionMoveInL.h"

#include <new>

#include "engine/actions/CallFunc.h"
#include "engine/actions/EaseOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"
#include "engine/core/Director.h"

namespace engine {

TransitionMoveInL* TransitionMoveInL::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionMoveInL();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionMoveInL::startTransition() {
    // The scene must be placed first, as MoveTo heads for (0, 0) from wherever the scene stands
    // when the action starts.
    initScenes();
    runTransitionAction(_inScene.get(),
                        Sequence::create(easeActionWithAction(action()),
                                         CallFunc::create([this] { finish(); }), nullptr));
}

ActionInterval* TransitionMoveInL::action() {
    // One move over the whole duration, so finish follows right after it.
    return MoveTo::create(_duration, Vec2(0, 0));
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    // Rate 2 makes the move slow down towards its end.
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::initScenes() {
    _inScene->setPosition(-_director->getWinSize().width, 0);
}

}  // namespace engine
