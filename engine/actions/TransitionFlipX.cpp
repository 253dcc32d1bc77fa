/*
 * A flip transition whose start fills a Flip with all zeros and false flags. sidewaysTurn then
 * adjusts it for the orientation, and runFlip runs it. The shorter create uses RIGHT_OVER.
 */
#include "engine/actions/TransitionFlipX.h"

#include <new>

namespace engine {

TransitionFlipX* TransitionFlipX::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionFlipX();
    return autoreleasedOrNull(
        transition, transition != nullptr && transition->initWithDuration(t, scene, orientation));
}

TransitionFlipX* TransitionFlipX::create(float t, Scene* scene) {
    return create(t, scene, Orientation::RIGHT_OVER);
}

void TransitionFlipX::startTransition() {
    Flip flip{0, 0, 0, 0, false, false};
    sidewaysTurn(&flip);
    runFlip(flip);
}

}  // namespace engine
