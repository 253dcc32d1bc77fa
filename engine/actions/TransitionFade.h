#pragma once

#include "engine/actions/TransitionScene.h"
#include "engine/math/Types.h"

namespace engine {

/// A layer of one colour fades in over the outgoing scene, then out over the incoming one.
class TransitionFade : public TransitionScene {
public:
    /// The colour's alpha starts at 0.
    static TransitionFade* create(float t, Scene* scene, const Color3B& color);
    /// Through black.
    static TransitionFade* create(float t, Scene* scene);

    bool initWithDuration(float t, Scene* scene, const Color3B& color);

    /// The shared onExit, then the layer goes.
    void onExit() override;

protected:
    TransitionFade() = default;

    void startTransition() override;

    Color4B _color;
};

}  // namespace engine
