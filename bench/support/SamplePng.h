#pragma once

#include <png.h>

#include <cstddef>
#include <random>
#include <vector>

namespace bench {

/// A side × side RGBA PNG in memory: smooth gradients with a little noise and varying alpha, as
/// a sprite sheet might hold. The same seed every time, so that every run decodes the same file.
inline std::vector<unsigned char> samplePng(unsigned int side) {
    std::mt19937 random(7);
    std::vector<unsigned char> rgba(std::size_t{side} * side * 4);
    for (unsigned int y = 0; y < side; ++y) {
        for (unsigned int x = 0; x < side; ++x) {
            unsigned char* pixel = rgba.data() + (std::size_t{y} * side + x) * 4;
            pixel[0] = static_cast<unsigned char>(x / 4 + random() % 4);
            pixel[1] = static_cast<unsigned char>(y / 4 + random() % 4);
            pixel[2] = static_cast<unsigned char>((x + y) / 8);
            pixel[3] = static_cast<unsigned char>(((x / 32) % 2) ? 255 : (x + y) / 8);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<unsigned char> png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr);
    png.resize(size);
    return png;
}

}  // namespace bench
