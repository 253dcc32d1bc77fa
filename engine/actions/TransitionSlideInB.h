#pragma once

#include "engine/actions/TransitionSlideInL.h"

namespace engine {

/// Both scenes slide up, the incoming one in from the bottom; the incoming scene is on top.
class TransitionSlideInB : public TransitionSlideInL {
public:
    static TransitionSlideInB* create(float t, Scene* scene);

    ActionInterval* action() override;

protected:
    TransitionSlideInB() = default;

    void initScenes() override;
    void sceneOrder() override;
};

}  // namespace engine
