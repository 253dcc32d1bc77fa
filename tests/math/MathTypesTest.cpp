/*
 * Checks the math value types: tolerance-based equals on Vec2, Size and Rect, inclusive Rect point
 * tests and max edges, normalization that leaves zero-length vectors untouched, Vec3 operations
 * whose output may alias an input, and the colour constants together with the mixed byte and float
 * colour comparison. Most tests are table-driven and stream the inputs on failure, so the failing
 * row can be identified.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Types.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace engine {
namespace {

// The table fixes the boundary for each component. A difference of 1e-7 counts as equal and 2e-7
// does not, in either sign, which fits a float epsilon of about 1.19e-7.
TEST(MathTypes, Vec2EqualsIsStrictlyWithinFloatEpsilon) {
    struct Case {
        Vec2 a;
        Vec2 b;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0}, {1e-7f, 0}, true},   {{0, 0}, {2e-7f, 0}, false}, {{0, 0}, {0, -1e-7f}, true},
        {{5, 5}, {5, 5.001f}, false}, {{1, 2}, {1, 2}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal)
            << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
    }
}

// Size and Rect use the same boundary as Vec2: 1e-7 passes and 2e-7 fails. For Rect, both the
// origin and the size components take part.
TEST(MathTypes, SizeAndRectEqualsUseTheSameTolerance) {
    EXPECT_TRUE(Size(10, 20).equals(Size(10 + 1e-7f, 20)));
    EXPECT_FALSE(Size(0, 0).equals(Size(0, 2e-7f)));
    EXPECT_TRUE(Rect(0, 0, 10, 10).equals(Rect(1e-7f, 0, 10, 10)));
    EXPECT_FALSE(Rect(0, 0, 10, 10).equals(Rect(0, 0, 10, 10.001f)));
    EXPECT_FALSE(Rect(0, 0, 10, 10).equals(Rect(0, 0.001f, 10, 10)));
}

// Both the minimum and maximum edges count as inside. A 10-by-10 rect at the origin accepts (0,0)
// and (10,10) and rejects points 0.001 past any side.
TEST(MathTypes, RectContainsPointCountsBothEdgesAsInside) {
    const Rect rect(0, 0, 10, 10);
    struct Case {
        Vec2 point;
        bool inside;
    };
    const Case cases[] = {
        {{10, 10}, true},      {{0, 0}, true},        {{5, 5}, true},        {{10.001f, 5}, false},
        {{-0.001f, 5}, false}, {{5, 10.001f}, false}, {{5, -0.001f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rect.containsPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
    }
    // getMaxX and getMaxY are origin plus size: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_FLOAT_EQ(Rect(1, 2, 3, 4).getMaxX(), 4);
    EXPECT_FLOAT_EQ(Rect(1, 2, 3, 4).getMaxY(), 6);
}

TEST(MathTypes, NormalizingGivesUnitLengthAndLeavesZeroAlone) {
    const Vec2 n = Vec2(3, 4).getNormalized();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);

    // A zero vector must come back as zero rather than NaN from a division by zero length.
    const Vec2 zero = Vec2(0, 0).getNormalized();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    // The squares underflow to 0: no direction to keep, so no division blows up.
    const Vec2 tiny = Vec2(1e-30f, 0).getNormalized();
    // The input comes back unchanged, not scaled.
    EXPECT_EQ(tiny.x, 1e-30f);

    Vec3 v(0, 0, 5);
    v.normalize();
    EXPECT_FLOAT_EQ(v.z, 1.0f);
    // A default-constructed Vec3 normalized in place must stay free of NaN, with x reading 0.
    Vec3 z;
    z.normalize();
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_FALSE(std::isnan(z.y));
}

// Writing the result into the first operand must still give the right answer. The cross product of
// the x and y axes is the z axis even though a is both input and output, so all inputs have to be
// read before anything is written.
TEST(MathTypes, Vec3CrossAndSubtractMayWriteIntoAnOperand) {
    Vec3 a(1, 0, 0);
    Vec3::cross(a, Vec3(0, 1, 0), &a);
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.z, 1.0f);

    Vec3 b(5, 5, 5);
    Vec3::subtract(b, Vec3(1, 2, 3), &b);
    EXPECT_EQ(b.x, 4.0f);
    EXPECT_EQ(b.y, 3.0f);
    EXPECT_EQ(b.z, 2.0f);
    // 1·4 + 2·5 + 3·6 = 32.
    EXPECT_EQ(Vec3(1, 2, 3).dot(Vec3(4, 5, 6)), 32.0f);
}

// GRAY is 166 in bytes but 0.65 as a float, and the mixed comparison below treats that pair as
// unequal.
TEST(MathTypes, ColourConstantsHaveTheirExactBytes) {
    EXPECT_EQ(Color3B::ORANGE, Color3B(255, 127, 0));
    EXPECT_EQ(Color3B::GRAY, Color3B(166, 166, 166));
    EXPECT_EQ(Color4B::BLACK, Color4B(0, 0, 0, 255));
    EXPECT_EQ(Color4F::GRAY.r, 0.65f);
    EXPECT_EQ(Color4F::ORANGE.g, 0.5f);
}

// Comparing Color4B with Color4F multiplies each float channel by 255 and truncates. For example,
// 0.999 × 255 = 254.745 reads as byte 254, not 255. Channels above 1, far below 0, or NaN match no
// byte.
TEST(MathTypes, ByteColourEqualsFloatColourByTruncation) {
    struct Case {
        Color4B bytes;
        Color4F floats;
        bool equal;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // 0.5 × 255 = 127.5 truncates to 127.
        {Color4B(255, 127, 0, 255), Color4F(1, 0.5f, 0, 1), true},
        {Color4B::ORANGE, Color4F::ORANGE, true},
        // 0.65 × 255 = 165.75 truncates to 165, not 166.
        {Color4B::GRAY, Color4F::GRAY, false},
        {Color4B(254, 0, 0, 255), Color4F(0.999f, 0, 0, 1), true},
        {Color4B(255, 0, 0, 255), Color4F(0.999f, 0, 0, 1), false},
        // Channels outside 0 to 1 match nothing rather than wrapping around.
        {Color4B(254, 0, 0, 255), Color4F(2.0f, 0, 0, 1), false},
        {Color4B(0, 0, 0, 255), Color4F(-0.5f, 0, 0, 1), false},
        // Truncation goes towards zero, so a hair below 0 still reads as byte 0.
        {Color4B(0, 0, 0, 255), Color4F(-0.001f, 0, 0, 1), true},
        {Color4B(0, 0, 0, 255), Color4F(nan, 0, 0, 1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes == c.floats, c.equal)
            << int(c.bytes.r) << "," << int(c.bytes.g) << " vs " << c.floats.r << "," << c.floats.g;
        // On every row, != must be the exact negation of ==.
        EXPECT_EQ(c.bytes != c.floats, !c.equal);
    }
    // Alpha takes part in byte-colour equality.
    EXPECT_NE(Color4B(1, 2, 3, 4), Color4B(1, 2, 3, 5));
}

}  // namespace
}  // namespace engine
