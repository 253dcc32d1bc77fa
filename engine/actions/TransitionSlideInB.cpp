/*
 * The incoming scene starts at y = -(height - 0.5), and both scenes move up by height - 0.5. With
 * a 480-point-high window it rises from -479.5 to 0 while the outgoing scene rises to 479.5.
 */
#include "engine/actions/TransitionSlideInB.h"

#include <new>

#include "engine/actions/MoveBy.h"
#include "engine/core/Director.h"

namespace engine {

TransitionSlideInB* TransitionSlideInB::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionSlideInB();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionSlideInB::sceneOrder() {
    _isInSceneOnTop = true;
}

void TransitionSlideInB::initScenes() {
    const Size size = _director->getWinSize();
    _inScene->setPosition(0, -(size.height - kAdjustFactor));
}

ActionInterval* TransitionSlideInB::action() {
    const Size size = _director->getWinSize();
    return MoveBy::create(_duration, Vec2(0, size.height - kAdjustFactor));
}

}  // namespace engine
