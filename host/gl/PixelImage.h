#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

/// RGBA pixels, 4 bytes each, rows from the top of the picture to its bottom.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    /// The 4 bytes of the pixel in column x of row y (row 0 is the top row).
    const std::uint8_t* pixel(int x, int y) const {
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

/// Reads width × height pixels from the origin of the framebuffer bound in the current GL
/// context into image.
void readFramebufferPixels(int width, int height, PixelImage* image);

/// Writes the picture as an 8-bit RGBA PNG file; false (with one log line) when it cannot.
bool writePng(const PixelImage& image, const std::string& path);

/// The largest width or height readPng accepts.
constexpr unsigned kMaxReadPngSide = 4096;

/// Reads a PNG file as 8-bit RGBA; false (with one log line, image untouched) when the file cannot
/// be read or decoded, or is wider or taller than kMaxReadPngSide.
bool readPng(const std::string& path, PixelImage* image);

}  // namespace host
