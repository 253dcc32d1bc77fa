#pragma once

#include "engine/actions/TransitionSlideInL.h"

namespace engine {

/// Both scenes slide to the left, the incoming one in from the right; the incoming scene is on top.
class TransitionSlideInR : public TransitionSlideInL {
public:
    static TransitionSlideInR* create(float t, Scene* scene);

    ActionInterval* action() override;

protected:
    TransitionSlideInR() = default;

    void initScenes() override;
    void sceneOrder() override;
};

}  // namespace engine
