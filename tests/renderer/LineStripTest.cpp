#include "engine/renderer/LineStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine {
namespace {

::testing::AssertionResult near(const Vec2& actual, const Vec2& expected, float tolerance = 1e-4f) {
    if (std::fabs(actual.x - expected.x) > tolerance ||
        std::fabs(actual.y - expected.y) > tolerance) {
        return ::testing::AssertionFailure()
               << "(" << actual.x << ", " << actual.y << "), expected (" << expected.x << ", "
               << expected.y << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST(LineStripTest, EdgePairsOfWholeStrips) {
    struct Case {
        const char* name;
        float stroke;
        std::vector<Vec2> points;
        std::vector<Vec2> expected;
    };
    const float d = std::sqrt(0.5f);
    const std::vector<Case> cases = {
        // The first pair faces away from the second point; the repair leaves straight strips.
        {"two points", 4, {{0, 0}, {10, 0}}, {{0, -2}, {0, 2}, {10, -2}, {10, 2}}},
        // A right angle lies between 70 and 170 degrees: the corner's pair lies along the
        // bisector, swapped by the repair so that the strip does not twist.
        {"right angle",
         2,
         {{0, 0}, {10, 0}, {10, 10}},
         {{0, -1}, {0, 1}, {10 + d, -d}, {10 - d, d}, {11, 10}, {9, 10}}},
        // Below 70 degrees the pair goes across the bisector.
        {"sharp corner",
         2,
         {{0, 0}, {10, 0}, {0, 1}},
         {{0, -1},
          {0, 1},
          {10 - 0.0498137f, -0.998758f},
          {10 + 0.0498137f, 0.998758f},
          {0 - 0.0995037f, 1 - 0.995037f},
          {0 + 0.0995037f, 1 + 0.995037f}}},
        // Above 170 degrees the line runs almost straight: the pair is across the chord.
        {"almost straight",
         2,
         {{0, 0}, {10, 0}, {20, 0.5f}},
         {{0, -1},
          {0, 1},
          {10.024992f, -0.999688f},
          {9.975008f, 0.999688f},
          {20.0499f, -0.498752f},
          {19.9501f, 1.49875f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec2> vertices(c.points.size() * 2);
        lineStripToPolygon(c.points.data(), c.stroke, vertices.data(), 0,
                           static_cast<unsigned int>(c.points.size()));
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            EXPECT_TRUE(near(vertices[i], c.expected[i])) << "vertex " << i;
        }
    }
}

TEST(LineStripTest, AnOffsetCallKeepsTheEarlierPairsAndFollowsTheOneBefore) {
    std::vector<Vec2> points;
    for (int i = 0; i < 8; ++i) {
        points.emplace_back(static_cast<float>(10 * i), 0.0f);
    }
    const Vec2 marker(-99, -99);
    // The pair before the offset decides which way the new pairs face.
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        std::vector<Vec2> vertices(16, marker);
        vertices[8] = Vec2(40, side);
        vertices[9] = Vec2(40, -side);

        lineStripToPolygon(points.data(), 2, vertices.data(), 5, 3);

        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(near(vertices[i], marker)) << "vertex " << i << " of pairs 0-3";
        }
        EXPECT_TRUE(near(vertices[8], Vec2(40, side)));
        EXPECT_TRUE(near(vertices[9], Vec2(40, -side)));
        for (int i = 5; i < 8; ++i) {
            EXPECT_TRUE(near(vertices[2 * i], Vec2(10.0f * i, side))) << "pair " << i;
            EXPECT_TRUE(near(vertices[2 * i + 1], Vec2(10.0f * i, -side))) << "pair " << i;
        }
    }

    // Fewer than two points in all: nothing is written.
    std::vector<Vec2> untouched(2, marker);
    lineStripToPolygon(points.data(), 2, untouched.data(), 0, 1);
    EXPECT_TRUE(near(untouched[0], marker));
    EXPECT_TRUE(near(untouched[1], marker));
}

TEST(LineStripTest, ASpikeKeepsTheStrokeWidthAtItsTip) {
    // The strip turns back on itself: both directions at the tip are the same unit vector, and
    // for the second strip their product rounds to just above 1.
    const std::vector<std::vector<Vec2>> strips = {
        {{0, 0}, {10, 0}, {0, 0}},
        {{0.1f, 0.6f}, {0, 0}, {0.1f, 0.6f}},
    };
    for (const std::vector<Vec2>& points : strips) {
        std::vector<Vec2> vertices(6);
        lineStripToPolygon(points.data(), 3, vertices.data(), 0, 3);
        const Vec2 across = vertices[2] - vertices[3];
        EXPECT_NEAR(std::sqrt(across.x * across.x + across.y * across.y), 3.0f, 1e-5f)
            << "tip at (" << points[1].x << ", " << points[1].y << ")";
    }
}

TEST(LineStripTest, LineIntersection) {
    struct Case {
        const char* name;
        float a[8];
        bool meets;
        float t;
    };
    const std::vector<Case> cases = {
        {"crossing halfway", {0, 0, 10, 0, 5, -5, 5, 5}, true, 0.5f},
        {"crossing beyond B", {0, 0, 10, 0, 20, -5, 20, 5}, true, 2.0f},
        {"crossing before A", {0, 0, 0, 4, -1, -2, 1, -2}, true, -0.5f},
        {"parallel", {0, 0, 10, 0, 0, 1, 10, 1}, false, 0},
        {"parallel upright", {0, 0, 0, 5, 1, 0, 1, 3}, false, 0},
        {"A equals B", {2, 2, 2, 2, 0, 0, 5, 5}, false, 0},
        {"C equals D", {0, 0, 10, 0, 3, 3, 3, 3}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = -123.0f;
        const bool meets =
            lineIntersection(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], c.a[6], c.a[7], &t);
        EXPECT_EQ(meets, c.meets);
        if (c.meets) {
            EXPECT_NEAR(t, c.t, 1e-6f);
        }
    }
}

}  // namespace
}  // namespace engine
