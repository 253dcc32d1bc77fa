/*
 * A zoomed upward flip with both azimuths 90 and no second showing. upwardTurn sets the zenith
 * start and turn: 270 and 90 for the default up over, otherwise 90 and -90.
 */
#include "engine/actions/TransitionZoomFlipY.h"

#include <new>

namespace engine {

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionZoomFlipY();
    return autoreleasedOrNull(
        transition, transition != nullptr && transition->initWithDuration(t, scene, orientation));
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* scene) {
    return create(t, scene, Orientation::UP_OVER);
}

void TransitionZoomFlipY::startTransition() {
    Flip flip{0, 0, 90, 90, true, false};
    upwardTurn(&flip);
    runFlip(flip);
}

}  // namespace engine
