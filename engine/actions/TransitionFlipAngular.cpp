/*
 * A flip transition whose start fills a Flip with {0, 0, -45, 45, false, false}. sidewaysTurn then
 * adjusts that Flip for the orientation, and runFlip runs it. The shorter create defaults to
 * RIGHT_OVER.
 */
#include "engine/actions/TransitionFlipAngular.h"

#include <new>

namespace engine {

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* scene,
                                                     Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionFlipAngular();
    return autoreleasedOrNull(
        transition, transition != nullptr && transition->initWithDuration(t, scene, orientation));
}

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* scene) {
    return create(t, scene, Orientation::RIGHT_OVER);
}

void TransitionFlipAngular::startTransition() {
    Flip flip{0, 0, -45, 45, false, false};
    sidewaysTurn(&flip);
    runFlip(flip);
}

}  // namespace engine
