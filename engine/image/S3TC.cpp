/*
 * Decodes S3TC blocks (DXT1, DXT3, DXT5) into RGBA8888. decodeS3TC chooses the bytes per block, 8
 * for DXT1 and 16 for the others, and hands decodeBlockLevel a callback that turns one block into
 * 16 pixels. DXT1 blocks go straight to decodeColourBlock. DXT3 and DXT5 blocks go to
 * decodeAlphaAndColourBlock, which is told whether alpha is explicit and is given
 * decodeColourBlock in four-colour mode.
 */
#include "engine/image/S3TC.h"

#include <cstdint>

#include "engine/image/BlockLevel.h"

namespace engine {

namespace {

unsigned int readLE16(const unsigned char* bytes) {
    return bytes[0] | (static_cast<unsigned int>(bytes[1]) << 8);
}

uint32_t readLE32(const unsigned char* bytes) {
    return bytes[0] | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// A 5:6:5 endpoint as 8-bit red, green and blue.
void expand565(unsigned int colour, int rgb[3]) {
    const unsigned int green = (colour >> 5) & 0x3F;
    // Red and blue are only shifted, so 0x1F becomes 248, while green repeats its top bits so 0x3F
    // becomes 255.
    rgb[0] = static_cast<int>(((colour >> 11) & 0x1F) << 3);
    rgb[1] = static_cast<int>((green << 2) | (green >> 4));
    rgb[2] = static_cast<int>((colour & 0x1F) << 3);
}

// The 16 pixels of one colour block (8 bytes), RGBA row by row. DXT1 blocks whose first endpoint
// is not above the second have three colours and transparent black.
void decodeColourBlock(const unsigned char* block, bool dxt1, unsigned char pixels[64]) {
    const unsigned int c0 = readLE16(block);
    const unsigned int c1 = readLE16(block + 2);
    int e0[3];
    int e1[3];
    expand565(c0, e0);
    expand565(c1, e1);
    unsigned char palette[4][4];
    // Colour halves of DXT3 and DXT5 blocks always use four colours, whatever the endpoint order;
    // in DXT1, equal endpoints give the three-colour mode.
    const bool fourColours = !dxt1 || c0 > c1;
    for (int c = 0; c < 3; ++c) {
        palette[0][c] = static_cast<unsigned char>(e0[c]);
        palette[1][c] = static_cast<unsigned char>(e1[c]);
        if (fourColours) {
            // Multiplying by 21 and shifting by 6 divides by about 3; with e0 = 248 and e1 = 0,
            // this gives 496 × 21 >> 6 = 162.
            palette[2][c] = static_cast<unsigned char>(((2 * e0[c] + e1[c]) * 21) >> 6);
            palette[3][c] = static_cast<unsigned char>(((e0[c] + 2 * e1[c]) * 21) >> 6);
        } else {
            palette[2][c] = static_cast<unsigned char>((e0[c] + e1[c]) >> 1);
            palette[3][c] = 0;
        }
    }
    palette[0][3] = palette[1][3] = palette[2][3] = 255;
    palette[3][3] = fourColours ? 255 : 0;

    uint32_t indices = readLE32(block + 4);
    // Each pixel takes two index bits, with pixel 0 in the lowest bits.
    for (int i = 0; i < 16; ++i, indices >>= 2) {
        memcpy(pixels + i * 4, palette[indices & 3], 4);
    }
}

}  // namespace

void decodeExplicitAlphaBlock(const unsigned char* block, unsigned char alpha[16]) {
    for (int i = 0; i < 8; ++i) {
        // A 4-bit alpha times 17 spans 0 to 255 (15 × 17 = 255); the low nibble belongs to the
        // earlier pixel.
        alpha[2 * i] = static_cast<unsigned char>((block[i] & 0xF) * 17);
        alpha[2 * i + 1] = static_cast<unsigned char>((block[i] >> 4) * 17);
    }
}

void decodeInterpolatedAlphaBlock(const unsigned char* block, unsigned char alpha[16]) {
    const int a0 = block[0];
    const int a1 = block[1];
    int levels[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    // With a0 > a1 there are six interpolated levels; otherwise there are four, and indices 6 and
    // 7 keep 0 and 255. With a0 = 200 and a1 = 100, levels[2] = (6 × 200 + 100) / 7 = 185.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) {
            levels[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (int i = 1; i <= 4; ++i) {
            levels[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
    }
    // The six index bytes form 48 bits, read little-endian, three bits per pixel.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i) {
        indices |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < 16; ++i, indices >>= 3) {
        alpha[i] = static_cast<unsigned char>(levels[indices & 7]);
    }
}

size_t getBlockDataSize(unsigned int width, unsigned int height, size_t blockBytes) {
    // Partial blocks count as whole ones: 5 × 5 pixels with 8-byte blocks gives 2 × 2 × 8 = 32
    // bytes.
    return ((static_cast<size_t>(width) + 3) / 4) * ((static_cast<size_t>(height) + 3) / 4) *
           blockBytes;
}

bool decodeS3TC(const unsigned char* blocks, size_t blocksLength, unsigned char* rgba,
                unsigned int width, unsigned int height, S3TCDecodeFlag kind) {
    switch (kind) {
        case S3TCDecodeFlag::DXT1:
            return decodeBlockLevel(blocks, blocksLength, rgba, width, height, 8,
                                    [](const unsigned char* block, unsigned char* pixels) {
                                        decodeColourBlock(block, true, pixels);
                                    });
        case S3TCDecodeFlag::DXT3:
        case S3TCDecodeFlag::DXT5: {
            const bool explicitAlpha = kind == S3TCDecodeFlag::DXT3;
            return decodeBlockLevel(
                blocks, blocksLength, rgba, width, height, 16,
                [explicitAlpha](const unsigned char* block, unsigned char* pixels) {
                    decodeAlphaAndColourBlock(
                        block, explicitAlpha,
                        [](const unsigned char* colour, unsigned char* out) {
                            decodeColourBlock(colour, false, out);
                        },
                        pixels);
                });
        }
    }
    // Reached only for a value that is none of the three enumerators.
    return false;
}

}  // namespace engine
