#pragma once

#include "engine/actions/TransitionSceneOriented.h"

namespace engine {

/// Turns the outgoing scene over sideways like a card, then the incoming one.
class TransitionFlipX : public TransitionSceneOriented {
public:
    static TransitionFlipX* create(float t, Scene* scene, Orientation orientation);
    /// Orientation::RIGHT_OVER.
    static TransitionFlipX* create(float t, Scene* scene);

protected:
    TransitionFlipX() = default;

    void startTransition() override;
};

}  // namespace engine
