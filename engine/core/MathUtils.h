#pragma once

#include <cstdint>

namespace engine {

/// The smallest power of two at or above x; 0 stays 0.
uint32_t nextPowerOfTwo(uint32_t x);

/// Reads a decimal number from text with at most 7 digits after the point, always with '.' as
/// the decimal point whatever the process locale. Only the first 255 characters are read; null
/// gives 0.
double parseFloat8(const char* text);

}  // namespace engine
