#pragma once

#include "engine/actions/TransitionScene.h"

namespace engine {

/// The outgoing scene fades out over the incoming one. Both are drawn once, when the transition
/// enters, into pictures of the window's size; only the pictures are drawn while it runs.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float t, Scene* scene);

    /// The pictures go, then the shared onExit.
    void onExit() override;
    /// Nothing: the layer of the two pictures, a child, is what shows.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionCrossFade() = default;

    void startTransition() override;
};

}  // namespace engine
