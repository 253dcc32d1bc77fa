#include "engine/actions/TransitionZoomFlipAngular.h"

#include <new>

namespace engine {

// An angular zoom flip: the incoming azimuth is -45 and the outgoing one 45, the scenes zoom, and
// the incoming scene is shown once more before the end.
TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* scene,
                                                             Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionZoomFlipAngular();
    return autoreleasedOrNull(
        transition, transition != nullptr && transition->initWithDuration(t, scene, orientation));
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* scene) {
    return create(t, scene, Orientation::RIGHT_OVER);
}

void TransitionZoomFlipAngular::startTransition() {
    // sidewaysTurn fills in the two zeros. Right over gives a zenith start of 270 and a turn of
    // 90; any other orientation gives 90 and -90.
    Flip flip{0, 0, -45, 45, true, true};
    sidewaysTurn(&flip);
    runFlip(flip);
}

}  // namespace engine
