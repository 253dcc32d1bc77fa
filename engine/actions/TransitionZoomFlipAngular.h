#pragma once

#include "engine/actions/TransitionSceneOriented.h"

namespace engine {

/// Turns the scenes over about a slanted axis while the outgoing one shrinks and the incoming
/// one grows.
class TransitionZoomFlipAngular : public TransitionSceneOriented {
public:
    static TransitionZoomFlipAngular* create(float t, Scene* scene, Orientation orientation);
    /// Orientation::RIGHT_OVER.
    static TransitionZoomFlipAngular* create(float t, Scene* scene);

protected:
    TransitionZoomFlipAngular() = default;

    void startTransition() override;
};

}  // namespace engine
