/*
 * Tests the brace-notation parsers. splitBracedPair splits "{a,b}" into its two pieces or reports
 * failure with an emptied vector. pointFromString, sizeFromString and rectFromString turn such
 * text into values and give the default-constructed value when the text does not match.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/BraceNotation.h"

namespace engine {
namespace {

TEST(BraceNotation, SplitsOnlyBracedPairsOfTwoNonEmptyPieces) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // Text before the opening brace and after the closing one is ignored, and pieces keep their
    // inner spaces, as " 4" shows. A third piece, an empty piece or nested braces all fail.
    const Case cases[] = {
        {"{1,2}", {"1", "2"}},
        {" {-3.5, 4} tail", {"-3.5", " 4"}},
        {"{1,2,3}", {}},
        {"{,2}", {}},
        {"{1,}", {}},
        {"{{1,2}}", {}},
        {"{}", {}},
        {"}1,2{", {}},
        {"1,2", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The vector is seeded with a stale entry to show that the call replaces its contents and
        // leaves it empty on failure.
        std::vector<std::string> pieces = {"stale"};
        EXPECT_EQ(splitBracedPair(c.text, pieces), !c.pieces.empty()) << c.text;
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

TEST(BraceNotation, ParsesPointsSizesAndRectanglesOrGivesZero) {
    const Vec2 point = pointFromString("{12.5,-3}");
    EXPECT_FLOAT_EQ(point.x, 12.5f);
    EXPECT_FLOAT_EQ(point.y, -3.0f);
    const Size size = sizeFromString("{64,32}");
    EXPECT_FLOAT_EQ(size.width, 64.0f);
    EXPECT_FLOAT_EQ(size.height, 32.0f);
    EXPECT_TRUE(pointFromString("{1,2,3}").equals(Vec2()));
    EXPECT_TRUE(sizeFromString("64,32").equals(Size()));

    struct Case {
        std::string text;
        Rect rect;
    };
    // A rectangle needs two braced pairs inside outer braces with a comma between them. A missing
    // outer brace, a missing comma, or a pair with one or three numbers gives the default Rect.
    const Case cases[] = {
        {"{{0,0},{64,32}}", Rect(0, 0, 64, 32)},
        {"{{1.5,2},{3,4.25}}", Rect(1.5f, 2, 3, 4.25f)},
        {"{{0,0},{64,32}", Rect()},
        {"{{0,0}{64,32}}", Rect()},
        {"{{0,0}{64}}", Rect()},
        {"{{0,0},{64}}", Rect()},
        {"{{0,0,1},{64,32}}", Rect()},
        {"}}}{", Rect()},
        {"", Rect()},
    };
    for (const Case& c : cases) {
        const Rect rect = rectFromString(c.text);
        EXPECT_TRUE(rect.equals(c.rect))
            << c.text << " gave " << rect.origin.x << "," << rect.origin.y << "," << rect.size.width
            << "," << rect.size.height;
    }
}

}  // namespace
}  // namespace engine
