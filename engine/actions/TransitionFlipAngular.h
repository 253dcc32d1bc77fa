#pragma once

#include "engine/actions/TransitionSceneOriented.h"

namespace engine {

/// Turns the outgoing scene over about a slanted axis, then the incoming one.
class TransitionFlipAngular : public TransitionSceneOriented {
public:
    static TransitionFlipAngular* create(float t, Scene* scene, Orientation orientation);
    /// Orientation::RIGHT_OVER.
    static TransitionFlipAngular* create(float t, Scene* scene);

protected:
    TransitionFlipAngular() = default;

    void startTransition() override;
};

}  // namespace engine
