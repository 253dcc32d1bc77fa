/*
 * A zoomed sideways flip with both azimuths 0 and no second showing. sidewaysTurn sets the zenith
 * start and turn: 270 and 90 for the default right over, otherwise 90 and -90.
 */
#include "engine/actions/TransitionZoomFlipX.h"

#include <new>

namespace engine {

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionZoomFlipX();
    return autoreleasedOrNull(
        transition, transition != nullptr && transition->initWithDuration(t, scene, orientation));
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* scene) {
    return create(t, scene, Orientation::RIGHT_OVER);
}

void TransitionZoomFlipX::startTransition() {
    Flip flip{0, 0, 0, 0, true, false};
    sidewaysTurn(&flip);
    runFlip(flip);
}

}  // namespace engine
