/*
 * The incoming scene starts at y = height - 0.5, and both scenes move by -(height - 0.5). With a
 * 480-point window it drops from 479.5 to 0 while the outgoing scene, drawn on top, drops to
 * -479.5.
 */
#include "engine/actions/TransitionSlideInT.h"

#include <new>

#include "engine/actions/MoveBy.h"
#include "engine/core/Director.h"

namespace engine {

TransitionSlideInT* TransitionSlideInT::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionSlideInT();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionSlideInT::sceneOrder() {
    _isInSceneOnTop = false;
}

void TransitionSlideInT::initScenes() {
    const Size size = _director->getWinSize();
    _inScene->setPosition(0, size.height - kAdjustFactor);
}

ActionInterval* TransitionSlideInT::action() {
    const Size size = _director->getWinSize();
    return MoveBy::create(_duration, Vec2(0, -(size.height - kAdjustFactor)));
}

}  // namespace engine
