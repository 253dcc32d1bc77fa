/*
 * Decodes ATC-compressed texture data to RGBA. decodeATITC picks the block size and block decoder
 * by kind, and decodeColourBlock turns one 8-byte colour block into 16 pixels through a four-entry
 * palette.
 */
#include "engine/image/ATITC.h"

#include <cstdint>

#include "engine/image/BlockLevel.h"

namespace engine {

namespace {

// Little-endian: the bytes 0x34 0x12 read as 0x1234.
unsigned int readLE16(const unsigned char* bytes) {
    return bytes[0] | (static_cast<unsigned int>(bytes[1]) << 8);
}

uint32_t readLE32(const unsigned char* bytes) {
    return bytes[0] | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// The 16 pixels of one colour block (8 bytes), RGBA row by row, alpha 255 but where the block's
// own mode makes a colour transparent black. Colour 0 is 5:5:5 under the mode bit, colour 1 is
// 5:6:5; red sits in the high bits of both.
void decodeColourBlock(const unsigned char* block, unsigned char pixels[64]) {
    const unsigned int c0 = readLE16(block);
    const unsigned int c1 = readLE16(block + 2);
    const int e0[3] = {static_cast<int>(((c0 >> 10) & 0x1F) << 3),
                       static_cast<int>((((c0 >> 4) & 0x3F) << 2) | ((c0 >> 8) & 3)),
                       static_cast<int>((c0 & 0x1F) << 3)};
    // The six green bits widen to eight by repeating their top two, so 63 becomes 255 and 0 stays
    // 0.
    const unsigned int green1 = (c1 >> 5) & 0x3F;
    const int e1[3] = {static_cast<int>(((c1 >> 11) & 0x1F) << 3),
                       static_cast<int>((green1 << 2) | (green1 >> 4)),
                       static_cast<int>((c1 & 0x1F) << 3)};

    unsigned char palette[4][4];
    // The top bit of colour 0 chooses which palette is built.
    const bool modeBit = (c0 & 0x8000) != 0;
    for (int c = 0; c < 3; ++c) {
        if (modeBit) {
            // Clamped at 0: with e0 at 16 and e1 at 128 it would be -16.
            const int darker = e0[c] - e1[c] / 4;
            palette[0][c] = 0;
            palette[1][c] = static_cast<unsigned char>(darker < 0 ? 0 : darker);
            palette[2][c] = static_cast<unsigned char>(e0[c]);
        } else {
            palette[0][c] = static_cast<unsigned char>(e0[c]);
            // Multiplying by 21 and shifting by 6 divides by about 3. With e0 at 248 and e1 at 0,
            // entry 1 is 496*21>>6 = 162 and entry 2 is 248*21>>6 = 81.
            palette[1][c] = static_cast<unsigned char>(((2 * e0[c] + e1[c]) * 21) >> 6);
            palette[2][c] = static_cast<unsigned char>(((e0[c] + 2 * e1[c]) * 21) >> 6);
        }
        palette[3][c] = static_cast<unsigned char>(e1[c]);
    }
    // Only under the mode bit does index 0 become transparent black.
    palette[0][3] = modeBit ? 0 : 255;
    palette[1][3] = palette[2][3] = palette[3][3] = 255;

    uint32_t indices = readLE32(block + 4);
    // Two bits per pixel, from the lowest up: pixel 0 takes bits 0-1 and pixel 15 takes bits
    // 30-31.
    for (int i = 0; i < 16; ++i, indices >>= 2) {
        memcpy(pixels + i * 4, palette[indices & 3], 4);
    }
}

}  // namespace

bool decodeATITC(const unsigned char* blocks, size_t blocksLength, unsigned char* rgba,
                 unsigned int width, unsigned int height, ATITCDecodeFlag kind) {
    switch (kind) {
        case ATITCDecodeFlag::ATC_RGB:
            // Colour-only blocks are 8 bytes each.
            return decodeBlockLevel(blocks, blocksLength, rgba, width, height, 8,
                                    decodeColourBlock);
        case ATITCDecodeFlag::ATC_EXPLICIT_ALPHA:
        case ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA: {
            // The two alpha kinds share 16-byte blocks and differ only in the flag handed to the
            // alpha decoder.
            const bool explicitAlpha = kind == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA;
            return decodeBlockLevel(
                blocks, blocksLength, rgba, width, height, 16,
                [explicitAlpha](const unsigned char* block, unsigned char* pixels) {
                    decodeAlphaAndColourBlock(block, explicitAlpha, decodeColourBlock, pixels);
                });
        }
    }
    // Reached only for a kind outside the enumerators.
    return false;
}

}  // namespace engine
