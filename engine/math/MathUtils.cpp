/*
 * Reads numbers from text in the C locale and bounds conversions into the int range. The C locale
 * object is made once and kept for the whole process.
 */
#include "engine/math/MathUtils.h"

#include <locale.h>
#include <stdlib.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

constexpr int kParseBufferSize = 256;
constexpr int kFractionDigitsKept = 7;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

uint32_t nextPowerOfTwo(uint32_t x) {
    // Subtracting 1 first keeps an exact power in place, and the shifts copy the top set bit into
    // every lower bit. So 5 becomes 4, then 7, then 8. 0 wraps to all ones and then back to 0.
    x = x - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

double parseFloat8(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    char buffer[kParseBufferSize];
    std::strncpy(buffer, text, kParseBufferSize - 1);
    buffer[kParseBufferSize - 1] = '\0';

    // Fraction digits past the seventh are dropped; whatever follows them (an exponent) stays.
    char* point = std::strchr(buffer, '.');
    if (point != nullptr && (point - buffer) + 8 <= kParseBufferSize - 1) {
        char* keptEnd = point + 1;
        for (int i = 0; i < kFractionDigitsKept && isDigit(*keptEnd); ++i) {
            ++keptEnd;
        }
        char* rest = keptEnd;
        while (isDigit(*rest)) {
            ++rest;
        }
        // Drops the fraction digits past the seventh: "1.234567891e2" becomes "1.2345678e2", which
        // reads as 123.45678.
        std::memmove(keptEnd, rest, std::strlen(rest) + 1);
    }

    const locale_t locale = cLocale();
    // If the C locale could not be made, strtod reads the text under the process locale.
    if (locale == static_cast<locale_t>(0)) {
        return std::strtod(buffer, nullptr);
    }
    return strtod_l(buffer, nullptr, locale);
}

int saturatingTruncate(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483648.0) {
        return INT_MAX;
    }
    // Above -2147483649, truncation still lands inside the int range: -2147483648.5 gives INT_MIN.
    if (v <= -2147483649.0) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

int clampToInt(int64_t value) {
    return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

int parseClampedInt(const char* text) {
    return clampToInt(strtoll(text, nullptr, 10));
}

}  // namespace engine
