#pragma once

#include "engine/actions/TransitionScene.h"

namespace engine {

/// The outgoing scene turns and shrinks away; then the incoming one turns and grows in.
class TransitionRotoZoom : public TransitionScene {
public:
    static TransitionRotoZoom* create(float t, Scene* scene);

protected:
    TransitionRotoZoom() = default;

    void startTransition() override;
};

}  // namespace engine
