/*
 * Helpers for the bitmap-font tests: build an image of solid colour cells, write it into a bundle
 * as a PNG, and find where a colour landed in a frame read back from the view. colourCells
 * supplies the rows that writeColourCellsPng encodes. colourBounds flips row numbers so its bounds
 * are in y-up view coordinates, matching the positions the tests set on nodes.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/math/Types.h"
#include "host/gl/PixelImage.h"
#include "tests/support/ImageEncoders.h"
#include "tests/support/TempBundle.h"

namespace engine {
namespace test {

/// RGBA pixels of a row of opaque cells, one colour each, cellWidth × height pixels a cell.
inline std::vector<unsigned char> colourCells(const std::vector<Color3B>& colours, int cellWidth,
                                              int height) {
    // With cellWidth 16, x 0 to 15 takes the first colour and x 16 to 31 the second; every pixel
    // is opaque.
    const int width = cellWidth * static_cast<int>(colours.size());
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color3B& c = colours[static_cast<std::size_t>(x / cellWidth)];
            // Rows are stored top row first with no padding, 4 bytes a pixel.
            unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
    return rgba;
}

/// The same cells as a PNG file in the bundle.
inline void writeColourCellsPng(const TempBundle& bundle, const std::string& name,
                                const std::vector<Color3B>& colours, int cellWidth, int height) {
    PngContents png;
    png.width = static_cast<unsigned int>(cellWidth * static_cast<int>(colours.size()));
    png.height = static_cast<unsigned int>(height);
    // PNG colour type 6 is RGBA truecolour, matching the 4 bytes a pixel of colourCells.
    png.colorType = 6;
    png.rows = colourCells(colours, cellWidth, height);
    const Bytes bytes = encodePng(png);
    bundle.writeFile(name, std::string(bytes.begin(), bytes.end()));
}

/// Where a colour is painted, in view coordinates (y up); count 0 when nowhere.
struct ColourBounds {
    int count = 0;
    // The minima start far above any image size and the maxima at -1, so the first match sets all
    // four; with no match they stay that way and count stays 0.
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
};

inline ColourBounds colourBounds(const host::PixelImage& image, const Color3B& colour,
                                 int tolerance = 40) {
    ColourBounds bounds;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            // A pixel counts only if all three channels are within tolerance; alpha is not
            // checked.
            if (std::abs(p[0] - colour.r) > tolerance || std::abs(p[1] - colour.g) > tolerance ||
                std::abs(p[2] - colour.b) > tolerance) {
                continue;
            }
            // Image rows count from the top, so with height 64, row 0 becomes up 63.
            const int up = image.height - 1 - y;
            ++bounds.count;
            bounds.minX = std::min(bounds.minX, x);
            bounds.maxX = std::max(bounds.maxX, x);
            bounds.minY = std::min(bounds.minY, up);
            bounds.maxY = std::max(bounds.maxY, up);
        }
    }
    return bounds;
}

}  // namespace test
}  // namespace engine
