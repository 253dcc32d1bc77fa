#pragma once

#include <string>
#include <vector>

namespace assetgen {

class Font;

/// The statistics digit image: 999 × 54 RGBA, the glyphs from '.' onwards in code order in
/// cells of 12 × 32 pixels on one row, white with a dark edge; rows 32 to 53 stay transparent,
/// so that a character sampled below the image (a space) shows nothing.
std::vector<unsigned char> fpsDigitsPng(const Font& font);

/// A C++ source that holds the PNG's bytes as engine::fpsDigitsImage.
std::string fpsDigitsSource(const std::vector<unsigned char>& png);

}  // namespace assetgen
