#pragma once

#include "engine/actions/TransitionSlideInL.h"

namespace engine {

/// Both scenes slide down, the incoming one in from the top; the outgoing scene stays on top.
class TransitionSlideInT : public TransitionSlideInL {
public:
    static TransitionSlideInT* create(float t, Scene* scene);

    ActionInterval* action() override;

protected:
    TransitionSlideInT() = default;

    void initScenes() override;
    void sceneOrder() override;
};

}  // namespace engine
