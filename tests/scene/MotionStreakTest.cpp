/*
 * Tests a motion streak, a ribbon that records where its head has been as points, fades each
 * point's alpha over the fade time, and keeps per-point strip vertices, colours and texture
 * coordinates. Each test moves the head with a setter and then calls update(dt), which records the
 * head and ages the points, so the move must come before the update that should see it. The
 * fixture writes a white 8 × 8 texture before each test, and streak() builds a streak with default
 * arguments, flagging a null result. The last test runs the real frame loop and checks the drawn
 * pixels.
 */
#include "engine/scene/MotionStreak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "host/gl/PixelImage.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/ImageEncoders.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The Director with a white 8 × 8 streak texture in the bundle.
class MotionStreakTest : public test::RendererFixture {
protected:
    void SetUp() override {
        test::RendererFixture::SetUp();
        test::writeWhitePng(bundle, "streak.png", 8, 8);
    }

    MotionStreak* streak(float fade, float minSeg = 1, float stroke = 4,
                         const Color3B& colour = Color3B(200, 100, 50)) {
        MotionStreak* made = MotionStreak::create(fade, minSeg, stroke, colour, "streak.png");
        EXPECT_NE(made, nullptr);
        return made;
    }
};

TEST_F(MotionStreakTest, TheFadeSetsTheCapAndTheLifeOfEveryPoint) {
    // The expected caps fit 60 frames per second of fade plus two: 0.5 gives 30 + 2 = 32, and 0.4
    // gives 24 + 2 = 26.
    EXPECT_EQ(streak(0.5f)->getMaxPoints(), 32u);
    EXPECT_EQ(streak(0.4f)->getMaxPoints(), 26u);

    // Frames without time: nothing dies, and a head moving far enough fills the arrays to the
    // cap, where they stay.
    MotionStreak* capped = streak(0.5f);
    for (int i = 0; i < 40; ++i) {
        capped->setPosition(static_cast<float>(10 * i), 0.0f);
        capped->update(0.0f);
        // Each head is 10 from the last, beyond the minimum segment of 1, so every update adds a
        // point until the count reaches 32.
        EXPECT_EQ(capped->getPointCount(), static_cast<unsigned int>(std::min(i + 1, 32)));
    }

    // One point, then a head that stays: its alpha falls linearly and it dies after 30 frames,
    // when a new point takes its place (an empty streak always takes the head).
    MotionStreak* single = streak(0.5f);
    single->setPosition(5, 5);
    single->update(kFrame);
    ASSERT_EQ(single->getPointCount(), 1u);
    // Each point owns 8 colour bytes, RGBA for each of its two edge vertices, so byte 3 is the
    // first vertex's alpha and byte 7 the second's.
    EXPECT_EQ(single->getStripColors()[3], 255);
    for (int frame = 1; frame < 30; ++frame) {
        single->update(kFrame);
        ASSERT_EQ(single->getPointCount(), 1u) << "frame " << frame;
        // Frame 15, for example, expects 255 × (1 − 15/30) = 127.5; the tolerance of 1 absorbs
        // rounding to a byte.
        const float expected = 255.0f * (1.0f - frame / 30.0f);
        EXPECT_NEAR(single->getStripColors()[3], expected, 1.0f) << "frame " << frame;
        EXPECT_EQ(single->getStripColors()[7], single->getStripColors()[3]);
    }
    single->update(kFrame);
    EXPECT_EQ(single->getPointCount(), 1u);
    // The old point died on this frame, and the head, which is still set, was taken again with a
    // full state of 1.
    EXPECT_EQ(single->getPointStates()[0], 1.0f);
    EXPECT_EQ(single->getStripColors()[3], 255);
}

TEST_F(MotionStreakTest, DeadPointsMakeRoomAndTheLiveOnesKeepTheirColourAndOrder) {
    MotionStreak* moving = streak(0.5f);
    for (int i = 0; i < 45; ++i) {
        moving->setPosition(static_cast<float>(3 * i), 1.0f);
        moving->update(kFrame);
    }
    // Each frame adds a point and, once the first ones are 30 frames old, takes one away.
    const unsigned int count = moving->getPointCount();
    // After 45 steps of 1/60, the oldest point is either just past or just short of its 30-frame
    // life, so the count is 29 or 30.
    ASSERT_GE(count, 29u);
    ASSERT_LE(count, 30u);
    const Vec2* positions = moving->getPointPositions();
    const float* states = moving->getPointStates();
    const GLubyte* colours = moving->getStripColors();
    EXPECT_TRUE(positions[count - 1].equals(Vec2(3 * 44, 1)));
    for (unsigned int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // The live points are the last ones added. With a count of 30, point 0 is x = 3 × 15 = 45
        // and point 29 is x = 132.
        EXPECT_TRUE(positions[i].equals(Vec2(3.0f * (45 - count + i), 1)));
        EXPECT_GT(states[i], 0.0f);
        if (i > 0) {
            EXPECT_GT(states[i], states[i - 1]);
        }
        // The colour bytes stay at the creation colour, and the alpha is the point's state scaled
        // to 255 and truncated.
        const GLubyte expected[8] = {200, 100, 50, static_cast<GLubyte>(states[i] * 255.0f),
                                     200, 100, 50, static_cast<GLubyte>(states[i] * 255.0f)};
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(colours[i * 8 + b], expected[b]) << "byte " << b;
        }
        // The edge pair moved with its point: half the stroke above and below it.
        const Vec2* pair = moving->getStripVertices() + 2 * i;
        // The motion is horizontal, so the pair differs only in y, by the full stroke of 4.
        EXPECT_NEAR(std::fabs(pair[0].y - pair[1].y), 4.0f, 1e-4f);
        EXPECT_NEAR(pair[0].x, positions[i].x, 1e-4f);
    }
}

TEST_F(MotionStreakTest, APointIsAddedOnlyFarEnoughFromTheLastTwo) {
    // Stroke 10 and minimum segment -1: a minimum segment of 2.
    struct Case {
        const char* name;
        std::vector<Vec2> heads;
        unsigned int points;
    };
    const std::vector<Case> cases = {
        {"a move of 1.9", {{0, 0}, {1.9f, 0}}, 1},
        {"a move of 2.0", {{0, 0}, {2, 0}}, 2},
        {"far from the last point, near the one before it", {{0, 0}, {2, 0}, {1, 1.8f}}, 2},
        {"far from both", {{0, 0}, {2, 0}, {4, 0}}, 3},
        {"a head that never moves", {{0, 0}, {0, 0}, {0, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionStreak* s = streak(5, -1, 10);
        for (const Vec2& head : c.heads) {
            s->setPosition(head);
            // A zero time step kills nothing, so only the distance rule decides the count.
            s->update(0.0f);
        }
        EXPECT_EQ(s->getPointCount(), c.points);
    }

    // Nothing is recorded before a head position is set.
    MotionStreak* unset = streak(5);
    // Time passes, but with no head ever set nothing is taken.
    unset->update(kFrame);
    EXPECT_EQ(unset->getPointCount(), 0u);
}

TEST_F(MotionStreakTest, TextureCoordinatesRunAlongTheStrip) {
    MotionStreak* s = streak(5);
    for (int i = 0; i < 4; ++i) {
        s->setPosition(static_cast<float>(10 * i), 0.0f);
        s->update(kFrame);
    }
    ASSERT_EQ(s->getPointCount(), 4u);
    // These values fit v stepping by one over the point count, here 1/4 per point.
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; ++i) {
        const Tex2F* pair = s->getStripTexCoords() + 2 * i;
        // u runs across the ribbon, 0 on one edge and 1 on the other.
        EXPECT_FLOAT_EQ(pair[0].u, 0.0f);
        EXPECT_FLOAT_EQ(pair[1].u, 1.0f);
        EXPECT_FLOAT_EQ(pair[0].v, expected[i]);
        EXPECT_FLOAT_EQ(pair[1].v, expected[i]);
    }
}

TEST_F(MotionStreakTest, ThePositionIsTheHeadsAndTheNodeStaysAtTheOrigin) {
    MotionStreak* s = streak(5);
    // No head has been set yet, and setPositionZ alone does not set one (checked at 161).
    EXPECT_FALSE(s->isStartingPositionInitialized());
    s->setPositionZ(3);
    s->setPosition3D(Vec3(40, 50, 3));
    EXPECT_TRUE(s->isStartingPositionInitialized());
    s->setPositionX(41);
    EXPECT_TRUE(s->getPosition().equals(Vec2(41, 50)));
    EXPECT_FLOAT_EQ(s->getPositionY(), 50);
    const Vec3 head = s->getPosition3D();
    EXPECT_FLOAT_EQ(head.x, 41);
    EXPECT_FLOAT_EQ(head.y, 50);
    EXPECT_FLOAT_EQ(head.z, 3);
    // Only the depth reaches the node's own transform.
    const Mat4& transform = s->getNodeToParentTransform();
    // These are the x and y translation entries of the node's matrix.
    EXPECT_FLOAT_EQ(transform.m[12], 0);
    EXPECT_FLOAT_EQ(transform.m[13], 0);
    EXPECT_EQ(s->getOpacity(), 0);
}

TEST_F(MotionStreakTest, AMissingTextureOrAnUnusableFadeGivesNoStreak) {
    EXPECT_EQ(MotionStreak::create(0.5f, 1, 4, Color3B::WHITE, "absent.png"), nullptr);
    bundle.writeFile("broken.png", "not an image");
    EXPECT_EQ(MotionStreak::create(0.5f, 1, 4, Color3B::WHITE, "broken.png"), nullptr);
    for (const float fade : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 1e9f}) {
        EXPECT_EQ(MotionStreak::create(fade, 1, 4, Color3B::WHITE, "streak.png"), nullptr)
            << "fade " << fade;
    }
}

// The real frame loop drawing into a view of 64 × 64 pixels.
class MotionStreakFrameTest : public test::FrameLoopFixture {};

TEST_F(MotionStreakFrameTest, TheRibbonIsDrawnAlongThePathOfTheHead) {
    test::writeWhitePng(bundle, "streak.png", 8, 8);
    Scene* scene = Scene::create();
    MotionStreak* s = MotionStreak::create(5, 1, 8, Color3B(255, 0, 0), "streak.png");
    ASSERT_NE(s, nullptr);
    scene->addChild(s);
    director->runFirstScene(scene);
    frame();
    // Along y = 20 from x = 8 to x = 48, then up to y = 56.
    for (int x = 8; x <= 48; x += 8) {
        s->setPosition(static_cast<float>(x), 20.0f);
        frame();
    }
    for (int y = 28; y <= 56; y += 8) {
        s->setPosition(48.0f, static_cast<float>(y));
        frame();
    }
    frame();
    // Six heads along y = 20 and four going up give 10 points, and a 5-second fade lets none die
    // during these frames.
    EXPECT_GE(s->getPointCount(), 10u);

    const host::PixelImage image = GLTestContext::readViewPixels(view);
    // When the variable is set, the frame is saved as a PNG for inspection.
    if (const char* folder = std::getenv("ENGINE_TEST_PICTURES")) {
        host::writePng(image, std::string(folder) + "/motion-streak.png");
    }
    ASSERT_EQ(image.width, 64);
    // Pixel (x, y) counted from the lower left; red where the ribbon is, black elsewhere.
    auto red = [&](int x, int y) {
        // Image rows run from the top, so y is flipped to count from the bottom.
        const std::uint8_t* p = image.pixel(x, image.height - 1 - y);
        return p[0] > 200 && p[1] < 20 && p[2] < 20;
    };
    auto black = [&](int x, int y) {
        const std::uint8_t* p = image.pixel(x, image.height - 1 - y);
        return p[0] < 10 && p[1] < 10 && p[2] < 10;
    };
    for (const auto& point : std::vector<std::pair<int, int>>{
             {12, 20}, {30, 20}, {30, 17}, {30, 23}, {48, 40}, {45, 50}, {51, 50}}) {
        EXPECT_TRUE(red(point.first, point.second)) << point.first << ", " << point.second;
    }
    for (const auto& point : std::vector<std::pair<int, int>>{
             {30, 12}, {30, 28}, {20, 50}, {58, 40}, {2, 2}, {60, 60}}) {
        EXPECT_TRUE(black(point.first, point.second)) << point.first << ", " << point.second;
    }
    // One strip, one draw call, two vertices a point.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u);
    // The strip is drawn as one batch, with its two edge vertices per point.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 2 * s->getPointCount());
}

}  // namespace
}  // namespace engine
