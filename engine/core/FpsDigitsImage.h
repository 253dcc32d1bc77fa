#pragma once

#include <cstddef>

namespace engine {

/// The statistics digit image, a PNG of 999 × 54 RGBA pixels: the glyphs from '.' onwards in
/// code order, in cells of 12 × 32 pixels. Made by tools/asset_gen --fps-digits.
extern const unsigned char fpsDigitsImage[];
/// Its length in bytes.
std::size_t fpsDigitsImageSize();

}  // namespace engine
