#include "engine/image/PVRTC.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {

namespace {

constexpr unsigned int kBlockHeight = 4;

// The 4-bit punch-through weight is marked by adding this to it.
constexpr int kPunchThrough = 10;

uint32_t readLE32(const unsigned char* bytes) {
    return bytes[0] | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

bool isPowerOfTwo(unsigned int value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// Red, green and blue in 5 bits, alpha in 4.
struct Colour {
    int r;
    int g;
    int b;
    int a;
};

// One block unpacked: its two colours, its modulation weights (0 to 8, pixels row by row; in the
// 2-bit interpolated modes only the checkerboard of stored pixels is filled) and its mode.
struct Block {
    Colour a;
    Colour b;
    int weight[32];
    // 0 direct; 4-bit: 1 punch-through. 2-bit: 1 both directions, 2 horizontal, 3 vertical.
    int mode;
};

Colour colourA(uint32_t word) {
    if (word & 0x8000) {
        return Colour{static_cast<int>((word >> 10) & 0x1F), static_cast<int>((word >> 5) & 0x1F),
                      static_cast<int>((word & 0x1E) | ((word & 0x1E) >> 4)), 0xF};
    }
    return Colour{static_cast<int>(((word >> 7) & 0x1E) | ((word >> 11) & 1)),
                  static_cast<int>(((word >> 3) & 0x1E) | ((word >> 7) & 1)),
                  static_cast<int>(((word & 0xE) << 1) | ((word & 0xE) >> 2)),
                  static_cast<int>((word >> 11) & 0xE)};
}

Colour colourB(uint32_t word) {
    if (word & 0x80000000u) {
        return Colour{static_cast<int>((word >> 26) & 0x1F), static_cast<int>((word >> 21) & 0x1F),
                      static_cast<int>((word >> 16) & 0x1F), 0xF};
    }
    return Colour{static_cast<int>(((word >> 23) & 0x1E) | ((word >> 27) & 1)),
                  static_cast<int>(((word >> 19) & 0x1E) | ((word >> 23) & 1)),
                  static_cast<int>(((word >> 15) & 0x1E) | ((word >> 19) & 1)),
                  static_cast<int>((word >> 27) & 0xE)};
}

void unpackBlock(const unsigned char* bytes, bool is2bpp, Block* block) {
    uint32_t modulation = readLE32(bytes);
    const uint32_t colours = readLE32(bytes + 4);
    block->a = colourA(colours);
    block->b = colourB(colours);
    int mode = static_cast<int>(colours & 1);
    static const int kWeights[4] = {0, 3, 5, 8};
    static const int kPunchWeights[4] = {0, 4, 4 + kPunchThrough, 8};
    if (!is2bpp) {
        for (int i = 0; i < 16; ++i, modulation >>= 2) {
            block->weight[i] = (mode ? kPunchWeights : kWeights)[modulation & 3];
        }
    } else if (mode == 0) {
        for (int i = 0; i < 32; ++i, modulation >>= 1) {
            block->weight[i] = (modulation & 1) ? 8 : 0;
        }
    } else {
        // The low bit of the first stored pixel chooses between one and both directions, and the
        // low bit of the centre stored pixel between horizontal and vertical; both pixels then
        // take their missing low bit from their high one.
        if (modulation & 1) {
            mode = (modulation & (1u << 20)) ? 3 : 2;
            modulation =
                (modulation & (1u << 21)) ? modulation | (1u << 20) : modulation & ~(1u << 20);
        }
        modulation = (modulation & 2) ? modulation | 1 : modulation & ~1u;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (((x ^ y) & 1) == 0) {
                    block->weight[y * 8 + x] = kWeights[modulation & 3];
                    modulation >>= 2;
                } else {
                    block->weight[y * 8 + x] = 0;
                }
            }
        }
    }
    block->mode = mode;
}

// Where block (x, y) of a blocksWide × blocksHigh grid is stored: the bits of y and x
// interleaved (y in the lower place) as far as the smaller side goes, the rest of the larger
// side's coordinate above them.
size_t mortonIndex(unsigned int x, unsigned int y, unsigned int blocksWide,
                   unsigned int blocksHigh) {
    const unsigned int minSide = blocksWide < blocksHigh ? blocksWide : blocksHigh;
    size_t index = 0;
    unsigned int shift = 0;
    for (unsigned int bit = 1; bit < minSide; bit <<= 1, ++shift) {
        if (y & bit) {
            index |= size_t{1} << (2 * shift);
        }
        if (x & bit) {
            index |= size_t{2} << (2 * shift);
        }
    }
    const unsigned int rest = (blocksHigh < blocksWide ? x : y) >> shift;
    return index | (static_cast<size_t>(rest) << (2 * shift));
}

// Decodes into a blocksWide × blocksHigh block image (both at least 2) of `width` pixels a row.
class Decoder {
public:
    Decoder(const unsigned char* blocks, unsigned int blocksWide, unsigned int blocksHigh,
            bool is2bpp)
        : _blocks(blocks),
          _blocksWide(blocksWide),
          _blocksHigh(blocksHigh),
          _is2bpp(is2bpp),
          _blockWidth(is2bpp ? 8 : 4) {}

    void decode(unsigned char* rgba) {
        const unsigned int width = _blocksWide * _blockWidth;
        const unsigned int height = _blocksHigh * kBlockHeight;
        for (unsigned int by = 0; by < _blocksHigh; ++by) {
            const unsigned int nextY = (by + 1) % _blocksHigh;
            for (unsigned int bx = 0; bx < _blocksWide; ++bx) {
                const unsigned int nextX = (bx + 1) % _blocksWide;
                if (bx == 0) {
                    unpack(0, by, &_quad[0]);
                    unpack(nextX, by, &_quad[1]);
                    unpack(0, nextY, &_quad[2]);
                    unpack(nextX, nextY, &_quad[3]);
                } else {
                    // The right-hand neighbours become the left-hand ones.
                    _quad[0] = _quad[1];
                    _quad[2] = _quad[3];
                    unpack(nextX, by, &_quad[1]);
                    unpack(nextX, nextY, &_quad[3]);
                }
                decodeQuad(rgba, width, height, bx, by);
            }
        }
    }

private:
    void unpack(unsigned int x, unsigned int y, Block* block) const {
        unpackBlock(_blocks + mortonIndex(x, y, _blocksWide, _blocksHigh) * 8, _is2bpp, block);
    }

    // The stored weight at (x, y) of the 2 × 2-block area.
    int storedWeight(int x, int y) const {
        const int w = static_cast<int>(_blockWidth);
        const Block& block = _quad[(y >= 4 ? 2 : 0) + (x >= w ? 1 : 0)];
        return block.weight[(y % 4) * w + (x % w)];
    }

    int weightAt(int x, int y) const {
        const int w = static_cast<int>(_blockWidth);
        const Block& block = _quad[(y >= 4 ? 2 : 0) + (x >= w ? 1 : 0)];
        const int stored = block.weight[(y % 4) * w + (x % w)];
        if (!_is2bpp || block.mode == 0 || ((x ^ y) & 1) == 0) {
            return stored;
        }
        switch (block.mode) {
            case 1:
                return (storedWeight(x, y - 1) + storedWeight(x, y + 1) + storedWeight(x - 1, y) +
                        storedWeight(x + 1, y) + 2) /
                       4;
            case 2:
                return (storedWeight(x - 1, y) + storedWeight(x + 1, y) + 1) / 2;
            default:
                return (storedWeight(x, y - 1) + storedWeight(x, y + 1) + 1) / 2;
        }
    }

    // The pixels from the centre of block (bx, by) to the centre of the block below and to the
    // right, where the four blocks' colours blend bilinearly.
    void decodeQuad(unsigned char* rgba, unsigned int width, unsigned int height, unsigned int bx,
                    unsigned int by) const {
        const int w = static_cast<int>(_blockWidth);
        const int h = static_cast<int>(kBlockHeight);
        // Interpolated sums carry 4 × w times the colour; these shifts bring 5-bit colours and
        // 4-bit alphas to 8 bits.
        const int colourShift = _is2bpp ? 7 : 6;
        const int alphaShift = _is2bpp ? 5 : 4;
        // Both colours of the four blocks, channel by channel: A's red, green, blue, alpha, then
        // B's.
        int corners[4][8];
        for (int i = 0; i < 4; ++i) {
            const Colour& a = _quad[i].a;
            const Colour& b = _quad[i].b;
            const int values[8] = {a.r, a.g, a.b, a.a, b.r, b.g, b.b, b.a};
            memcpy(corners[i], values, sizeof(values));
        }
        for (int y = 0; y < h; ++y) {
            const unsigned int outY = (by * kBlockHeight + kBlockHeight / 2 + y) % height;
            unsigned char* row = rgba + static_cast<size_t>(outY) * width * 4;
            for (int x = 0; x < w; ++x) {
                const int weights[4] = {(w - x) * (h - y), x * (h - y), (w - x) * y, x * y};
                int values[8];
                for (int c = 0; c < 8; ++c) {
                    const int sum = corners[0][c] * weights[0] + corners[1][c] * weights[1] +
                                    corners[2][c] * weights[2] + corners[3][c] * weights[3];
                    values[c] = (c & 3) == 3 ? (sum >> alphaShift) + (sum >> (alphaShift - 4))
                                             : (sum >> colourShift) + (sum >> (colourShift - 5));
                }
                int weight = weightAt(x + w / 2, y + h / 2);
                const bool punchThrough = weight > kPunchThrough;
                if (punchThrough) {
                    weight -= kPunchThrough;
                }
                const unsigned int outX = (bx * _blockWidth + _blockWidth / 2 + x) % width;
                unsigned char* out = row + static_cast<size_t>(outX) * 4;
                for (int c = 0; c < 4; ++c) {
                    out[c] = static_cast<unsigned char>(
                        (values[c] * (8 - weight) + values[c + 4] * weight) / 8);
                }
                if (punchThrough) {
                    out[3] = 0;
                }
            }
        }
    }

    const unsigned char* _blocks;
    unsigned int _blocksWide;
    unsigned int _blocksHigh;
    bool _is2bpp;
    unsigned int _blockWidth;
    // The blocks at (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1), wrapping at the edges.
    Block _quad[4];
};

}  // namespace

size_t getPVRTCDataSize(unsigned int width, unsigned int height, bool is2bpp) {
    const size_t blocksWide = width / (is2bpp ? 8u : 4u);
    const size_t blocksHigh = height / kBlockHeight;
    return (blocksWide < 2 ? 2 : blocksWide) * (blocksHigh < 2 ? 2 : blocksHigh) * 8;
}

bool decodePVRTC(const unsigned char* blocks, size_t blocksLength, unsigned int width,
                 unsigned int height, unsigned char* rgba, bool is2bpp) {
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) ||
        blocksLength < getPVRTCDataSize(width, height, is2bpp)) {
        return false;
    }
    const unsigned int blockWidth = is2bpp ? 8 : 4;
    const unsigned int blocksWide = width / blockWidth < 2 ? 2 : width / blockWidth;
    const unsigned int blocksHigh = height / kBlockHeight < 2 ? 2 : height / kBlockHeight;
    Decoder decoder(blocks, blocksWide, blocksHigh, is2bpp);
    const unsigned int decodedWidth = blocksWide * blockWidth;
    const unsigned int decodedHeight = blocksHigh * kBlockHeight;
    if (decodedWidth == width && decodedHeight == height) {
        decoder.decode(rgba);
        return true;
    }
    // Below the smallest block image: decode it whole and keep the corner.
    std::vector<unsigned char> scratch(static_cast<size_t>(decodedWidth) * decodedHeight * 4);
    decoder.decode(scratch.data());
    for (unsigned int y = 0; y < height; ++y) {
        memcpy(rgba + static_cast<size_t>(y) * width * 4,
               scratch.data() + static_cast<size_t>(y) * decodedWidth * 4,
               static_cast<size_t>(width) * 4);
    }
    return true;
}

}  // namespace engine
