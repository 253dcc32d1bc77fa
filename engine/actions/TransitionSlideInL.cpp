/*
 * The shared slide: initScenes places the incoming scene, then action is called twice so each
 * scene gets a move of its own, both eased out at rate 2. The outgoing scene's sequence calls
 * finish when its move ends, and subclasses change only the start position, the move and the scene
 * order.
 */
#include "engine/actions/TransitionSlideInL.h"

#include <new>

#include "engine/actions/CallFunc.h"
#include "engine/actions/EaseOut.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/Sequence.h"
#include "engine/core/Director.h"

namespace engine {

TransitionSlideInL* TransitionSlideInL::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionSlideInL();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionSlideInL::startTransition() {
    // The incoming scene must be in its start position before the moves are created and run.
    initScenes();

    ActionInterval* in = action();
    ActionInterval* out = action();
    runTransitionAction(_inScene.get(), easeActionWithAction(in));
    runTransitionAction(_outScene.get(),
                        Sequence::create(easeActionWithAction(out),
                                         CallFunc::create([this] { finish(); }), nullptr));
}

void TransitionSlideInL::sceneOrder() {
    _isInSceneOnTop = false;
}

void TransitionSlideInL::initScenes() {
    // With a 320-point-wide window the incoming scene starts at x = -319.5. The move of +319.5
    // brings it to 0 and the outgoing scene to 319.5.
    _inScene->setPosition(-(_director->getWinSize().width - kAdjustFactor), 0);
}

ActionInterval* TransitionSlideInL::action() {
    return MoveBy::create(_duration, Vec2(_director->getWinSize().width - kAdjustFactor, 0));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

}  // namespace engine
