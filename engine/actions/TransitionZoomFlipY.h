#pragma once

#include "engine/actions/TransitionSceneOriented.h"

namespace engine {

/// Turns the scenes over upward while the outgoing one shrinks and the incoming one grows.
class TransitionZoomFlipY : public TransitionSceneOriented {
public:
    static TransitionZoomFlipY* create(float t, Scene* scene, Orientation orientation);
    /// Orientation::UP_OVER.
    static TransitionZoomFlipY* create(float t, Scene* scene);

protected:
    TransitionZoomFlipY() = default;

    void startTransition() override;
};

}  // namespace engine
