/*
 * Moves the incoming scene in from the top.
 */
#include "engine/actions/TransitionMoveInT.h"

#include <new>

#include "engine/core/Director.h"

namespace engine {

TransitionMoveInT* TransitionMoveInT::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionMoveInT();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionMoveInT::initScenes() {
    const Size size = _director->getWinSize();
    // Starts one window height up so the inherited move to (0, 0) descends; height 600 starts at y
    // = 600.
    _inScene->setPosition(0, size.height);
}

}  // namespace engine
