#pragma once

#include <cstdint>

namespace engine {

/// Degrees to radians and radians to degrees: the floats nearest to pi / 180 and 180 / pi.
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.29578f;

/// The smallest power of two at or above x; 0 stays 0.
uint32_t nextPowerOfTwo(uint32_t x);

/// Reads a decimal number from text with at most 7 digits after the point, always with '.' as
/// the decimal point whatever the process locale. Only the first 255 characters are read; null
/// gives 0.
double parseFloat8(const char* text);

/// Truncates toward zero; NaN gives 0 and values beyond the int range saturate, because these
/// numbers come from files and a plain cast would be undefined for them.
int saturatingTruncate(double v);

/// The int nearest to value: values beyond the int range are held at its ends.
int clampToInt(int64_t value);

/// Reads a leading decimal integer as atoi does, clamped to the int range instead of
/// overflowing.
int parseClampedInt(const char* text);

}  // namespace engine
