#pragma once

#include <sys/types.h>

#include <vector>

#include "engine/image/Image.h"
#include "engine/renderer/Texture2D.h"

namespace bench {

/// An autoreleased texture of RGBA8 pixels held in memory rather than read from a file.
inline engine::Texture2D* textureFromPixels(const unsigned char* pixels, ssize_t size, int width,
                                            int height) {
    auto* image = new engine::Image();
    image->initWithRawData(pixels, size, width, height, 8, true);
    auto* texture = new engine::Texture2D();
    texture->initWithImage(image);
    image->release();
    texture->autorelease();
    return texture;
}

/// An opaque white square texture of side × side pixels.
inline engine::Texture2D* whiteTexture(int side) {
    const std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side * 4, 255);
    return textureFromPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side);
}

/// A 4 × 4 opaque texture whose 16 pixels are each a different shade, from green-blue to
/// green-red.
inline engine::Texture2D* shadedTexture() {
    unsigned char pixels[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
        const auto shade = static_cast<unsigned char>(64 + 12 * i);
        pixels[i * 4] = shade;
        pixels[i * 4 + 1] = 255;
        pixels[i * 4 + 2] = static_cast<unsigned char>(255 - shade);
        pixels[i * 4 + 3] = 255;
    }
    return textureFromPixels(pixels, sizeof(pixels), 4, 4);
}

}  // namespace bench
