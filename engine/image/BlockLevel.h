#pragma once

// What the S3TC and ATC decoders share: the walk over a level's 4 × 4 blocks and the two alpha
// block kinds.

#include <cstddef>
#include <cstring>

#include "engine/image/S3TC.h"

namespace engine {

/// The 16 alphas of an explicit (4 bits a pixel) alpha block, row by row.
void decodeExplicitAlphaBlock(const unsigned char* block, unsigned char alpha[16]);
/// The 16 alphas of an interpolated alpha block (two endpoints and 3-bit indices), row by row.
void decodeInterpolatedAlphaBlock(const unsigned char* block, unsigned char alpha[16]);

/// The 16 RGBA pixels of a 16-byte block: an alpha block (explicit or interpolated), then a
/// colour block that `decodeColour(colourBlock, pixels)` decodes.
template <typename DecodeColour>
void decodeAlphaAndColourBlock(const unsigned char* block, bool explicitAlpha,
                               DecodeColour decodeColour, unsigned char pixels[64]) {
    unsigned char alpha[16];
    if (explicitAlpha) {
        decodeExplicitAlphaBlock(block, alpha);
    } else {
        decodeInterpolatedAlphaBlock(block, alpha);
    }
    decodeColour(block + 8, pixels);
    for (int i = 0; i < 16; ++i) {
        pixels[i * 4 + 3] = alpha[i];
    }
}

/// Runs `decodeBlock(block, pixels)` for every block of a width × height level, where a block
/// writes its 16 RGBA pixels row by row, and copies the pixels that lie inside the level into
/// `rgba`. Levels narrower or lower than 4 pixels are zeroed instead. False when the blocks are
/// too short.
template <typename DecodeBlock>
bool decodeBlockLevel(const unsigned char* blocks, size_t blocksLength, unsigned char* rgba,
                      unsigned int width, unsigned int height, size_t blockBytes,
                      DecodeBlock decodeBlock) {
    if (blocksLength < getBlockDataSize(width, height, blockBytes)) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (width < 4 || height < 4) {
        memset(rgba, 0, rowBytes * height);
        return true;
    }
    const unsigned int blocksWide = (width + 3) / 4;
    const unsigned int blocksHigh = (height + 3) / 4;
    unsigned char pixels[16 * 4];
    const unsigned char* block = blocks;
    for (unsigned int by = 0; by < blocksHigh; ++by) {
        const unsigned int rows = height - by * 4 < 4 ? height - by * 4 : 4;
        for (unsigned int bx = 0; bx < blocksWide; ++bx, block += blockBytes) {
            decodeBlock(block, pixels);
            const unsigned int columns = width - bx * 4 < 4 ? width - bx * 4 : 4;
            unsigned char* out = rgba + static_cast<size_t>(by) * 4 * rowBytes + bx * 16;
            for (unsigned int y = 0; y < rows; ++y, out += rowBytes) {
                memcpy(out, pixels + y * 16, columns * 4);
            }
        }
    }
    return true;
}

}  // namespace engine
