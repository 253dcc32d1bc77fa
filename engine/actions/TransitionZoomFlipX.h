#pragma once

#include "engine/actions/TransitionSceneOriented.h"

namespace engine {

/// Turns the scenes over sideways while the outgoing one shrinks and the incoming one grows.
class TransitionZoomFlipX : public TransitionSceneOriented {
public:
    static TransitionZoomFlipX* create(float t, Scene* scene, Orientation orientation);
    /// Orientation::RIGHT_OVER.
    static TransitionZoomFlipX* create(float t, Scene* scene);

protected:
    TransitionZoomFlipX() = default;

    void startTransition() override;
};

}  // namespace engine
