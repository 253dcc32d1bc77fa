/*
 * A flip transition whose start fills a Flip with {0, 0, 90, 90, false, false}. upwardTurn then
 * adjusts it for the orientation, and runFlip runs it. The shorter create uses UP_OVER.
 */
#include "engine/actions/TransitionFlipY.h"

#include <new>

namespace engine {

TransitionFlipY* TransitionFlipY::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionFlipY();
    return autoreleasedOrNull(
        transition, transition != nullptr && transition->initWithDuration(t, scene, orientation));
}

TransitionFlipY* TransitionFlipY::create(float t, Scene* scene) {
    return create(t, scene, Orientation::UP_OVER);
}

void TransitionFlipY::startTransition() {
    Flip flip{0, 0, 90, 90, false, false};
    upwardTurn(&flip);
    runFlip(flip);
}

}  // namespace engine
