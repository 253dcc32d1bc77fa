/*
 * Decodes ETC1 texture blocks, such as those after a PKM header, into 3-byte RGB or 2-byte 5:6:5
 * pixels. isValidPKMHeader checks the header. getETC1DataSize gives the byte count that decodeETC1
 * requires before it reads anything. decodeETC1 walks the 8-byte blocks in row-major order and has
 * decodeBlock expand each one into 16 RGB triples. It then copies only the pixels inside the image
 * into rows of the caller's stride.
 */
#include "engine/image/ETC1.h"

#include <cstdint>
#include <cstring>

namespace engine {

namespace {

unsigned int readBE16(const unsigned char* bytes) {
    return (static_cast<unsigned int>(bytes[0]) << 8) | bytes[1];
}

uint32_t readBE32(const unsigned char* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

// The modifier tables, in the order of the 2-bit pixel index (small and large positive, small and
// large negative).
const int kModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

unsigned char clampByte(int value) {
    return static_cast<unsigned char>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Multiplying by 17 spreads 4 bits over 0..255: 15 becomes 255 and 8 becomes 136.
int expand4(uint32_t value) {
    return static_cast<int>(value * 17);
}

// Copies the top bits into the low bits so 31 becomes 255 and 16 becomes 132.
int expand5(uint32_t value) {
    return static_cast<int>((value << 3) | (value >> 2));
}

// The 16 pixels of one block, R, G, B each, row by row.
void decodeBlock(const unsigned char* block, unsigned char pixels[16][3]) {
    const uint32_t high = readBE32(block);
    const uint32_t low = readBE32(block + 4);
    // Bit 1 of the first word selects differential mode and bit 0 selects the flip.
    const bool differential = (high & 2) != 0;
    const bool flipped = (high & 1) != 0;

    int base[2][3];
    for (int channel = 0; channel < 3; ++channel) {
        // Red in the top byte, then green, then blue.
        const unsigned int shift = 24 - 8 * static_cast<unsigned int>(channel);
        if (differential) {
            const uint32_t first = (high >> (shift + 3)) & 0x1F;
            // The 3-bit difference is signed.
            const int delta =
                static_cast<int>((high >> shift) & 7) - (((high >> shift) & 4) ? 8 : 0);
            const uint32_t second = static_cast<uint32_t>(static_cast<int>(first) + delta) & 0x1F;
            base[0][channel] = expand5(first);
            base[1][channel] = expand5(second);
        } else {
            base[0][channel] = expand4((high >> (shift + 4)) & 0xF);
            base[1][channel] = expand4((high >> shift) & 0xF);
        }
    }
    // Bits 7-5 pick the first half's modifier table and bits 4-2 pick the second half's table.
    const int* tables[2] = {kModifiers[(high >> 5) & 7], kModifiers[(high >> 2) & 7]};

    for (unsigned int x = 0; x < 4; ++x) {
        for (unsigned int y = 0; y < 4; ++y) {
            // Pixel indices run down the columns.
            const unsigned int bit = x * 4 + y;
            // The index's high bit comes from the upper 16 bits of the second word and its low bit
            // from the lower 16 bits, so each pixel has one bit in each half.
            const unsigned int index = (((low >> (16 + bit)) & 1) << 1) | ((low >> bit) & 1);
            // A flipped block splits into top and bottom halves; otherwise it splits into left and
            // right halves.
            const unsigned int half = flipped ? (y >= 2) : (x >= 2);
            const int modifier = tables[half][index];
            unsigned char* pixel = pixels[y * 4 + x];
            pixel[0] = clampByte(base[half][0] + modifier);
            pixel[1] = clampByte(base[half][1] + modifier);
            pixel[2] = clampByte(base[half][2] + modifier);
        }
    }
}

}  // namespace

bool isValidPKMHeader(const unsigned char* header) {
    // Bytes 6-7 hold the format, and only 0 is accepted.
    if (memcmp(header, "PKM 10", 6) != 0 || readBE16(header + 6) != 0) {
        return false;
    }
    const unsigned int encodedWidth = readBE16(header + 8);
    const unsigned int encodedHeight = readBE16(header + 10);
    const unsigned int width = getPKMWidth(header);
    const unsigned int height = getPKMHeight(header);
    // The encoded sizes are the image sizes padded up to whole blocks, so for a width of 5 an
    // encoded width of 5 to 8 passes.
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

unsigned int getPKMWidth(const unsigned char* header) {
    return readBE16(header + 12);
}

unsigned int getPKMHeight(const unsigned char* header) {
    return readBE16(header + 14);
}

size_t getETC1DataSize(unsigned int width, unsigned int height) {
    // For example, 5 × 3 pixels needs 2 × 1 blocks, which is 16 bytes.
    return ((static_cast<size_t>(width) + 3) / 4) * ((static_cast<size_t>(height) + 3) / 4) * 8;
}

int decodeETC1(const unsigned char* blocks, size_t blocksLength, unsigned char* output,
               unsigned int width, unsigned int height, int bytesPerPixel, unsigned int stride) {
    if ((bytesPerPixel != 2 && bytesPerPixel != 3) ||
        blocksLength < getETC1DataSize(width, height)) {
        return -1;
    }
    const unsigned int blocksWide = (width + 3) / 4;
    const unsigned int blocksHigh = (height + 3) / 4;
    unsigned char pixels[16][3];
    for (unsigned int by = 0; by < blocksHigh; ++by) {
        for (unsigned int bx = 0; bx < blocksWide; ++bx) {
            decodeBlock(blocks + (static_cast<size_t>(by) * blocksWide + bx) * 8, pixels);
            // Edge blocks are clipped, so for a width of 5 the second block column keeps only 1
            // column.
            const unsigned int columns = width - bx * 4 < 4 ? width - bx * 4 : 4;
            const unsigned int rows = height - by * 4 < 4 ? height - by * 4 : 4;
            for (unsigned int y = 0; y < rows; ++y) {
                unsigned char* out = output + (static_cast<size_t>(by) * 4 + y) * stride +
                                     static_cast<size_t>(bx) * 4 * bytesPerPixel;
                for (unsigned int x = 0; x < columns; ++x, out += bytesPerPixel) {
                    const unsigned char* pixel = pixels[y * 4 + x];
                    if (bytesPerPixel == 3) {
                        out[0] = pixel[0];
                        out[1] = pixel[1];
                        out[2] = pixel[2];
                    } else {
                        // Little-endian 5:6:5 puts blue and the low 3 green bits in the first
                        // byte, and red and the high 3 green bits in the second. Pure red (255, 0,
                        // 0) gives 0x00 then 0xF8.
                        out[0] =
                            static_cast<unsigned char>(((pixel[1] >> 2) << 5) | (pixel[2] >> 3));
                        out[1] = static_cast<unsigned char>((pixel[0] & 0xF8) | (pixel[1] >> 5));
                    }
                }
            }
        }
    }
    return 0;
}

}  // namespace engine
