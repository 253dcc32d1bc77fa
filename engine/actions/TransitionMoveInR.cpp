/*
 * Moves the incoming scene in from the right.
 */
#include "engine/actions/TransitionMoveInR.h"

#include <new>

#include "engine/core/Director.h"

namespace engine {

TransitionMoveInR* TransitionMoveInR::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionMoveInR();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionMoveInR::initScenes() {
    const Size size = _director->getWinSize();
    // Starts one window width right so the inherited move to (0, 0) goes left; width 800 starts at
    // x = 800.
    _inScene->setPosition(size.width, 0);
}

}  // namespace engine
