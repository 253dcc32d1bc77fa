#pragma once

#include "engine/actions/TransitionScene.h"

namespace engine {

/// The outgoing scene shrinks and jumps away to the left; then the incoming one jumps in from
/// the right and grows.
class TransitionJumpZoom : public TransitionScene {
public:
    static TransitionJumpZoom* create(float t, Scene* scene);

protected:
    TransitionJumpZoom() = default;

    void startTransition() override;
};

}  // namespace engine
