/*
 * Moves the incoming scene in from below.
 */
#include "engine/actions/TransitionMoveInB.h"

#include <new>

#include "engine/core/Director.h"

namespace engine {

TransitionMoveInB* TransitionMoveInB::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionMoveInB();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionMoveInB::initScenes() {
    const Size size = _director->getWinSize();
    // Starts one window height down so the inherited move to (0, 0) rises; height 600 starts at y
    // = −600.
    _inScene->setPosition(0, -size.height);
}

}  // namespace engine
