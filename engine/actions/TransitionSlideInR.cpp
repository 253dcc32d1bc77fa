/*
 * Mirrors the left slide: the incoming scene starts at x = width - 0.5 and both scenes move by
 * -(width - 0.5). With a 320-point window it goes from 319.5 to 0 while the outgoing scene leaves
 * to -319.5, and the incoming scene is drawn on top.
 */
#include "engine/actions/TransitionSlideInR.h"

#include <new>

#include "engine/actions/MoveBy.h"
#include "engine/core/Director.h"

namespace engine {

TransitionSlideInR* TransitionSlideInR::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionSlideInR();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionSlideInR::sceneOrder() {
    _isInSceneOnTop = true;
}

void TransitionSlideInR::initScenes() {
    const Size size = _director->getWinSize();
    _inScene->setPosition(size.width - kAdjustFactor, 0);
}

ActionInterval* TransitionSlideInR::action() {
    const Size size = _director->getWinSize();
    return MoveBy::create(_duration, Vec2(-(size.width - kAdjustFactor), 0));
}

}  // namespace engine
