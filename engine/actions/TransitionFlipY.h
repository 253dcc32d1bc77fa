#pragma once

#include "engine/actions/TransitionSceneOriented.h"

namespace engine {

/// Turns the outgoing scene over upward like a card, then the incoming one.
class TransitionFlipY : public TransitionSceneOriented {
public:
    static TransitionFlipY* create(float t, Scene* scene, Orientation orientation);
    /// Orientation::UP_OVER.
    static TransitionFlipY* create(float t, Scene* scene);

protected:
    TransitionFlipY() = default;

    void startTransition() override;
};

}  // namespace engine
