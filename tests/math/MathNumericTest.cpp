#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/math/MathUtils.h"

namespace engine {
namespace {

TEST(MathNumeric, NextPowerOfTwo) {
    struct Case {
        uint32_t in;
        uint32_t out;
    };
    const Case cases[] = {
        {0, 0},       {1, 1},       {2, 2},       {3, 4},
        {1025, 2048}, {4096, 4096}, {4097, 8192}, {0x80000000u, 0x80000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextPowerOfTwo(c.in), c.out) << c.in;
    }
}

TEST(MathNumeric, AngleRatiosAreTheFloatsNearestToTheExactOnes) {
    EXPECT_EQ(kDegreesToRadians, static_cast<float>(M_PI / 180.0));
    EXPECT_EQ(kRadiansToDegrees, static_cast<float>(180.0 / M_PI));
    // Whole turns come back as whole turns.
    EXPECT_FLOAT_EQ(90.0f * kDegreesToRadians * kRadiansToDegrees, 90.0f);
    EXPECT_FLOAT_EQ(180.0f * kDegreesToRadians, static_cast<float>(M_PI));
}

TEST(MathNumeric, ParseFloat8KeepsSevenFractionDigits) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1.123456789", 1.1234567},
        {"42", 42},
        {"-0.5", -0.5},
        {"0.12345678", 0.1234567},
        {"3.25abc", 3.25},
        {"", 0},
        {"abc", 0},
        {".5", 0.5},
        // The exponent survives the cut.
        {"1.23456789e5", 123456.78},
        {"1.5e2", 150},
        {"2.1234567891E-3", 2.1234567e-3},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(parseFloat8(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(parseFloat8(nullptr), 0.0);
}

TEST(MathNumeric, ParseFloat8GivesDefinedResultsForHostileText) {
    EXPECT_TRUE(std::isnan(parseFloat8("nan")));
    EXPECT_TRUE(std::isinf(parseFloat8("1e999")));
    EXPECT_EQ(parseFloat8("-1e999"), -HUGE_VAL);

    // 300 characters with the point at 250: only the first 255 are read and nothing is cut.
    std::string longText(250, '1');
    longText += '.';
    longText += std::string(49, '9');
    EXPECT_DOUBLE_EQ(parseFloat8(longText.c_str()),
                     std::strtod(longText.substr(0, 255).c_str(), nullptr));

    // The point at 247 leaves exactly room for seven digits.
    std::string edge = std::string(247, '0') + "." + std::string(20, '7');
    EXPECT_DOUBLE_EQ(parseFloat8(edge.c_str()), 0.7777777);

    // A text far longer than the buffer reads as its first 255 characters.
    EXPECT_DOUBLE_EQ(parseFloat8(std::string(4000, '9').c_str()),
                     std::strtod(std::string(255, '9').c_str(), nullptr));
    EXPECT_DOUBLE_EQ(parseFloat8(("0." + std::string(4000, '3')).c_str()), 0.3333333);
}

}  // namespace
}  // namespace engine
