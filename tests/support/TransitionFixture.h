#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"
#include "engine/events/Touch.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Scene.h"
#include "tests/scene/SpriteTestSupport.h"

namespace engine {
namespace test {

/// Whether a scene is as a finished transition leaves it: shown, in place, unscaled and
/// unturned.
inline ::testing::AssertionResult atRest(Scene* scene) {
    if (!scene->isVisible()) {
        return ::testing::AssertionFailure() << "hidden";
    }
    const Vec2& position = scene->getPosition();
    if (position.x != 0 || position.y != 0 || scene->getScaleX() != 1 || scene->getScaleY() != 1 ||
        scene->getRotation() != 0 ||
        std::memcmp(scene->getNodeToParentTransform().m, Mat4::IDENTITY.m,
                    sizeof(Mat4::IDENTITY.m)) != 0) {
        return ::testing::AssertionFailure()
               << "at (" << position.x << ", " << position.y << "), scale " << scene->getScaleX()
               << ", rotation " << scene->getRotation();
    }
    return ::testing::AssertionSuccess();
}

/// The real frame loop on a 64 × 64 view, with an all-at-once listener at fixed priority 1 (as
/// the game's screens register one) counting the touches that reach it, for running scene
/// transitions through.
class TransitionFixture : public FrameLoopFixture {
protected:
    void SetUp() override {
        FrameLoopFixture::SetUp();
        listenForTouches();
    }

    /// Starts the next case of a table from a Director without a scene, its actions stepped,
    /// and the touches counted again: a restart lets every listener go.
    void startOver() {
        director->restart();
        listenForTouches();
    }

    /// A tap at (x, y) in window points, origin lower left.
    void tap(float x, float y) {
        static std::intptr_t nextId = 1;
        const std::intptr_t ids[] = {nextId++};
        const float xs[] = {x};
        const float ys[] = {64 - y};
        director->getOpenGLView()->beginTouches(1, ids, xs, ys);
        director->getOpenGLView()->endTouches(1, ids, xs, ys);
    }

    /// Makes a plain scene the running one.
    void show(Scene* scene) {
        director->replaceScene(scene);
        frame();
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    /// Counts the touches that reach a listener at fixed priority 1.
    void listenForTouches() {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event*) {
            touchesReceived += static_cast<int>(touches.size());
        };
        director->getEventDispatcher()->addListenerWithPriority(listener, 1);
    }

    int touchesReceived = 0;
};

}  // namespace test
}  // namespace engine
