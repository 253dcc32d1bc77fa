// The software decoders of the texture containers, against values worked out from the block
// formats by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/image/ATITC.h"
#include "engine/image/ETC1.h"
#include "engine/image/PVRTC.h"
#include "engine/image/S3TC.h"
#include "tests/support/ImageEncoders.h"

namespace engine {
namespace {

using test::Bytes;

using Pixel = std::vector<int>;

// Pixels are packed RGBA, 4 bytes each, with rows width × 4 bytes apart. The four channels come
// back as ints so that EXPECT_EQ can compare them with a Pixel literal and print both sides.
Pixel pixelAt(const Bytes& rgba, unsigned int width, unsigned int x, unsigned int y) {
    const unsigned char* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel index of a 4 × 4 block set to the one value.
uint32_t allIndices(uint32_t index) {
    // Each pixel takes 2 bits and pixel i sits at bits 2i and 2i + 1, so the index must be 0 to 3.
    // For example, allIndices(1) is 0x55555555 and allIndices(3) is 0xFFFFFFFF.
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        indices |= index << (2 * i);
    }
    return indices;
}

// Pixels 0 to 3 (the first row) take indices 0 to 3; the rest take 0.
constexpr uint32_t kFirstRowCounts = 0xE4;

// Rows are the table codewords and columns are the pixel index values 0 to 3. Column order follows
// the index values that the block helpers write, so the first column applies to index 0.
constexpr int kEtcModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// The decoder saturates base plus modifier. In the first case, 221 + 106 = 327 stores 255, and 34
// − 33 = 1 stays 1.
int clamp255(int value) {
    return std::min(255, std::max(0, value));
}

TEST(ETC1Decoder, BothModesAndBothFlipsFollowTheModifierTables) {
    // Indices 0..3 along each row, so every modifier of a table shows up.
    int indices[16];
    for (int i = 0; i < 16; ++i) {
        indices[i] = i % 4;
    }
    // Individual mode stores 4-bit colours, which expand as c × 17: 2, 4 and 6 give 34, 68 and
    // 102, and 13, 11 and 15 give 221, 187 and 255.
    const int dark[3] = {2, 4, 6};
    const int light[3] = {13, 11, 15};
    // The differential base is 5-bit: 30 → 240 | 7 = 247, 3 → 24 and 16 → 128 | 4 = 132. The
    // second half, 26, 6 and 17, gives 214, 49 and 140.
    const int base5[3] = {30, 3, 16};
    const int delta[3] = {-4, 3, 1};
    // table1 and table2 are the modifier codewords of the first and second half. Which pixels form
    // each half depends on flip.
    struct Case {
        const char* name;
        Bytes block;
        bool flip;
        int table1;
        int table2;
        // The two 8-bit base colours.
        int first[3];
        int second[3];
    };
    const Case cases[] = {
        {"individual, halves side by side",
         test::etc1IndividualBlock(dark, light, 1, 6, false, indices),
         false,
         1,
         6,
         {34, 68, 102},
         {221, 187, 255}},
        {"individual, halves stacked",
         test::etc1IndividualBlock(dark, light, 0, 7, true, indices),
         true,
         0,
         7,
         {34, 68, 102},
         {221, 187, 255}},
        // 5-bit values expand as (c << 3) | (c >> 2); 30 - 4 = 26, 3 + 3 = 6, 16 + 1 = 17.
        {"differential, halves side by side",
         test::etc1DifferentialBlock(base5, delta, 3, 2, false, indices),
         false,
         3,
         2,
         {247, 24, 132},
         {214, 49, 140}},
        {"differential, halves stacked",
         test::etc1DifferentialBlock(base5, delta, 5, 4, true, indices),
         true,
         5,
         4,
         {247, 24, 132},
         {214, 49, 140}},
    };
    for (const Case& c : cases) {
        Bytes rgb(4 * 4 * 3, 0);
        // The arguments after the length are width 4, height 4, 3 bytes per pixel and a row pitch
        // of 12. A result of 0 means success; -1 is a refusal.
        ASSERT_EQ(decodeETC1(c.block.data(), c.block.size(), rgb.data(), 4, 4, 3, 12), 0) << c.name;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Without flip the halves are the left (x < 2) and right columns. With flip they
                // are the top (y < 2) and bottom rows.
                const bool second = c.flip ? y >= 2 : x >= 2;
                const int* base = second ? c.second : c.first;
                const int modifier = kEtcModifiers[second ? c.table2 : c.table1][x];
                for (int ch = 0; ch < 3; ++ch) {
                    EXPECT_EQ(rgb[(y * 4 + x) * 3 + ch], clamp255(base[ch] + modifier))
                        << c.name << " pixel " << x << "," << y << " channel " << ch;
                }
            }
        }
    }
}

TEST(ETC1Decoder, OddSizesAreCutAndTwoBytePixelsAre565LittleEndian) {
    // Every index is 0 and both tables are 0, so each pixel gets +2. For 15, 0 and 8 that gives
    // 257 → 255, 2 and 138.
    int indices[16] = {};
    // Each block uses one colour in both halves, so a whole block is one colour. The second
    // block's colour shows only in column 4.
    const int colours[2][3] = {{15, 0, 8}, {0, 15, 4}};
    const Bytes blocks = test::joinBlocks({
        test::etc1IndividualBlock(colours[0], colours[0], 0, 0, false, indices),
        test::etc1IndividualBlock(colours[1], colours[1], 0, 0, false, indices),
    });
    // 5 × 3 pixels: two blocks side by side, the second holding one column, all but the last row.
    // Rows are 20 bytes apart; what lies beyond the picture must stay untouched.
    Bytes rgb(20 * 3, 0xEE);
    // Pixels fill 15 bytes of each 20-byte row. The fourth block row is not needed because the
    // height is 3.
    ASSERT_EQ(decodeETC1(blocks.data(), blocks.size(), rgb.data(), 5, 3, 3, 20), 0);
    // 15, 0 and 8 give 255, 2 and 138. 0, 15 and 4 give 0 + 2, 255 and 68 + 2 = 70.
    const int expected[2][3] = {{255, 2, 138}, {2, 255, 70}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const int* colour = expected[x < 4 ? 0 : 1];
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_EQ(rgb[y * 20 + x * 3 + ch], colour[ch]) << x << "," << y;
            }
        }
        // Bytes 15 to 19 are the row padding past five 3-byte pixels. They must keep their 0xEE.
        for (int i = 15; i < 20; ++i) {
            EXPECT_EQ(rgb[y * 20 + i], 0xEE) << "row " << y << " byte " << i;
        }
    }

    // At 2 bytes per pixel, 5 pixels fill the 10-byte pitch exactly.
    Bytes rgb565(5 * 3 * 2, 0);
    ASSERT_EQ(decodeETC1(blocks.data(), blocks.size(), rgb565.data(), 5, 3, 2, 10), 0);
    for (int i = 0; i < 15; ++i) {
        const int* colour = expected[i % 5 < 4 ? 0 : 1];
        // The low byte holds green's low three 6-bit bits above blue's 5 bits, and the mask drops
        // green's upper bits. For colour 0 this is 0 << 5 | 138 >> 3 = 0x11, and the high byte is
        // 0xF8 | 0 = 0xF8.
        EXPECT_EQ(rgb565[i * 2], ((colour[1] >> 2) << 5 | colour[2] >> 3) & 0xFF) << i;
        EXPECT_EQ(rgb565[i * 2 + 1], (colour[0] & 0xF8) | (colour[1] >> 5)) << i;
    }

    // A pixel size of 4 bytes is refused with -1, as is data one byte short of the two 8-byte
    // blocks.
    EXPECT_EQ(decodeETC1(blocks.data(), blocks.size(), rgb.data(), 5, 3, 4, 20), -1);
    EXPECT_EQ(decodeETC1(blocks.data(), blocks.size() - 1, rgb.data(), 5, 3, 3, 20), -1);
}

TEST(BlockDecoders, PaletteRulesOfS3TCAndATC) {
    // Pure red and pure blue as 5:6:5 (red in the high bits), and the ATC 5:5:5 colour 0 forms.
    const uint16_t red565 = 0xF800;
    // As numbers, red565 is above blue565. Red first therefore selects the four-colour DXT1
    // palette, and blue first selects the three-colour palette whose index 3 is transparent black.
    const uint16_t blue565 = 0x001F;
    // In ATC, colour 0 is read as 5:5:5, so 0x7C00 is red 31 there. The expected values show 31
    // expanding to 248 in red and blue, while the white 6-bit green reaches 255.
    const uint16_t red555 = 0x7C00;
    const uint16_t grey555 = 0x4210;  // 16 in each 5-bit channel
    // Equal colours count as colour 0 not above colour 1, so DXT1 uses the three-colour palette.
    // Index 2 is then the average of two equal colours.
    const uint16_t white565 = 0xFFFF;
    // Alpha blocks: explicit nibbles 0..15 for the pixels, and interpolated ones.
    Bytes explicitAlpha;
    // Byte i holds pixel 2i in its low nibble and pixel 2i + 1 in its high nibble. Pixel n
    // therefore gets alpha n, which is expected as n × 17: 0, 17, … 119.
    for (int i = 0; i < 8; ++i) {
        explicitAlpha.push_back(static_cast<unsigned char>((2 * i) | ((2 * i + 1) << 4)));
    }
    // Endpoints 200 and 100: pixel 0..7 take indices 0..7 (3 bits each, pixel 0 lowest).
    auto alphaBlock = [](unsigned char a0, unsigned char a1) {
        Bytes block = {a0, a1};
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            // Pixels 0 to 7 take indices 0 to 7 and pixels 8 to 15 take index 0, so only the first
            // 24 bits are set.
            bits |= static_cast<uint64_t>(i) << (3 * i);
        }
        for (int i = 0; i < 6; ++i) {
            block.push_back(static_cast<unsigned char>(bits >> (8 * i)));
        }
        return block;
    };
    // Because 200 > 100, there are eight levels. Indices 2 to 7 are (k × 200 + (7 − k) × 100) / 7
    // truncated, for k from 6 down to 1: 1300 / 7 = 185, 171, 157, 142, 128 and 114.
    const Bytes fallingAlpha = alphaBlock(200, 100);
    // When endpoints are equal (a0 not above a1), indices 2 to 5 interpolate to 90, index 6 is 0
    // and index 7 is 255.
    const Bytes equalAlpha = alphaBlock(90, 90);

    struct Case {
        const char* name;
        // With the ATC flag set, the palette order differs from DXT1. Index 0 is colour 0, indices
        // 1 and 2 are the 2:1 and 1:2 blends, and index 3 is colour 1.
        bool atc;
        // kind is cast to the decoder's flag enum. The case names pair 1 with colour only, 3 with
        // explicit alpha and 5 with interpolated alpha.
        int kind;
        // Alpha kinds join an 8-byte alpha block in front of the 8-byte colour block.
        Bytes block;
        // Pixels 0 to 7, row by row.
        std::vector<Pixel> expected;
    };
    // Four-colour interpolation: ((2 × 248 + 0) × 21) >> 6 = 162, ((248 + 0) × 21) >> 6 = 81.
    const Case cases[] = {
        {"DXT1 four colours",
         false,
         1,
         test::colourBlock(red565, blue565, kFirstRowCounts),
         {{248, 0, 0, 255}, {0, 0, 248, 255}, {162, 0, 81, 255}, {81, 0, 162, 255}}},
        {"DXT1 colour 0 not above colour 1: index 3 is transparent black",
         false,
         1,
         test::colourBlock(blue565, red565, kFirstRowCounts),
         {{0, 0, 248, 255}, {248, 0, 0, 255}, {124, 0, 124, 255}, {0, 0, 0, 0}}},
        {"DXT1 equal colours",
         false,
         1,
         test::colourBlock(white565, white565, kFirstRowCounts),
         {{248, 255, 248, 255}, {248, 255, 248, 255}, {248, 255, 248, 255}, {0, 0, 0, 0}}},
        {"DXT3 alpha nibbles times 17",
         false,
         3,
         test::joinBlocks({explicitAlpha, test::colourBlock(red565, red565, 0)}),
         {{248, 0, 0, 0},
          {248, 0, 0, 17},
          {248, 0, 0, 34},
          {248, 0, 0, 51},
          {248, 0, 0, 68},
          {248, 0, 0, 85},
          {248, 0, 0, 102},
          {248, 0, 0, 119}}},
        {"DXT5 eight alpha levels",
         false,
         5,
         test::joinBlocks({fallingAlpha, test::colourBlock(blue565, blue565, 0)}),
         {{0, 0, 248, 200},
          {0, 0, 248, 100},
          {0, 0, 248, 185},
          {0, 0, 248, 171},
          {0, 0, 248, 157},
          {0, 0, 248, 142},
          {0, 0, 248, 128},
          {0, 0, 248, 114}}},
        {"DXT5 equal endpoints: six levels, then 0 and 255",
         false,
         5,
         test::joinBlocks({equalAlpha, test::colourBlock(blue565, blue565, 0)}),
         {{0, 0, 248, 90},
          {0, 0, 248, 90},
          {0, 0, 248, 90},
          {0, 0, 248, 90},
          {0, 0, 248, 90},
          {0, 0, 248, 90},
          {0, 0, 248, 0},
          {0, 0, 248, 255}}},
        {"ATC RGB interpolated colours",
         true,
         1,
         test::colourBlock(red555, blue565, kFirstRowCounts),
         {{248, 0, 0, 255}, {162, 0, 81, 255}, {81, 0, 162, 255}, {0, 0, 248, 255}}},
        // Grey 555: red and blue 16 << 3 = 128; green takes bits 4-9 (0x21) << 2 | bits 8-9 (2).
        // Colour 1 = c0 − c1 / 4: 128 − 248 / 4 = 66 in red, 134 − 63 = 71 in green, and blue
        // 128 − 248 / 4 = 66.
        {"ATC mode bit: transparent black, c0 - c1 / 4, c0, c1",
         true,
         1,
         test::colourBlock(0x8000 | grey555, white565, kFirstRowCounts),
         {{0, 0, 0, 0}, {66, 71, 66, 255}, {128, 134, 128, 255}, {248, 255, 248, 255}}},
        // Red 248 − 248 / 4 = 186; green 0 − 255 / 4 and blue 0 − 248 / 4 stop at 0.
        {"ATC mode bit: c0 - c1 / 4 stops at 0",
         true,
         1,
         test::colourBlock(0x8000 | red555, white565, allIndices(1)),
         {{186, 0, 0, 255}, {186, 0, 0, 255}, {186, 0, 0, 255}, {186, 0, 0, 255}}},
        {"ATC explicit alpha",
         true,
         3,
         test::joinBlocks({explicitAlpha, test::colourBlock(red555, red565, 0)}),
         {{248, 0, 0, 0}, {248, 0, 0, 17}, {248, 0, 0, 34}, {248, 0, 0, 51}}},
        {"ATC interpolated alpha",
         true,
         5,
         test::joinBlocks({equalAlpha, test::colourBlock(red555, red565, 0)}),
         {{248, 0, 0, 90},
          {248, 0, 0, 90},
          {248, 0, 0, 90},
          {248, 0, 0, 90},
          {248, 0, 0, 90},
          {248, 0, 0, 90},
          {248, 0, 0, 0},
          {248, 0, 0, 255}}},
    };
    for (const Case& c : cases) {
        // Every byte starts as 0xEE, so any pixel the decoder fails to write cannot match.
        Bytes rgba(4 * 4 * 4, 0xEE);
        const bool decoded = c.atc ? decodeATITC(c.block.data(), c.block.size(), rgba.data(), 4, 4,
                                                 static_cast<ATITCDecodeFlag>(c.kind))
                                   : decodeS3TC(c.block.data(), c.block.size(), rgba.data(), 4, 4,
                                                static_cast<S3TCDecodeFlag>(c.kind));
        ASSERT_TRUE(decoded) << c.name;
        // Only the listed pixels are checked: the first row, or the first two rows when eight are
        // given.
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(pixelAt(rgba, 4, i % 4, i / 4), c.expected[i]) << c.name << " pixel " << i;
        }
    }
}

TEST(BlockDecoders, EdgeBlocksAreCutSmallLevelsStayZeroShortDataIsRefused) {
    // 6 × 5 pixels: 2 × 2 blocks, red, blue, then blue, red.
    const Bytes red = test::colourBlock(0xF800, 0xF800, 0);
    const Bytes blue = test::colourBlock(0x001F, 0x001F, 0);
    // Blocks are stored row by row, so block (0, 0) is red, (1, 0) blue, (0, 1) blue and (1, 1)
    // red. A 6 × 5 image needs 2 × 2 blocks, with the right and bottom blocks cut.
    const Bytes blocks = test::joinBlocks({red, blue, blue, red});
    for (const bool atc : {false, true}) {
        SCOPED_TRACE(atc ? "ATC" : "DXT1");
        // ATC takes red from colour 0 (5:5:5) and blue from colour 1 (5:6:5).
        const Bytes atcRed = test::colourBlock(0x7C00, 0, 0);
        const Bytes atcBlue = test::colourBlock(0, 0x001F, allIndices(3));
        const Bytes level = atc ? test::joinBlocks({atcRed, atcBlue, atcBlue, atcRed}) : blocks;
        auto decode = [atc](const Bytes& data, size_t length, Bytes* out, unsigned int width,
                            unsigned int height) {
            return atc ? decodeATITC(data.data(), length, out->data(), width, height,
                                     ATITCDecodeFlag::ATC_RGB)
                       : decodeS3TC(data.data(), length, out->data(), width, height,
                                    S3TCDecodeFlag::DXT1);
        };
        Bytes rgba(6 * 5 * 4, 0xEE);
        ASSERT_TRUE(decode(level, level.size(), &rgba, 6, 5));
        for (unsigned int y = 0; y < 5; ++y) {
            for (unsigned int x = 0; x < 6; ++x) {
                // A pixel is red when it lies in both the first block column and the first block
                // row, or in neither.
                const bool isRed = (x < 4) == (y < 4);
                EXPECT_EQ(pixelAt(rgba, 6, x, y),
                          (isRed ? Pixel{248, 0, 0, 255} : Pixel{0, 0, 248, 255}))
                    << x << "," << y;
            }
        }

        // Levels under 4 pixels in either direction are not decoded: their pixels are zero.
        for (const unsigned int side : {1u, 2u, 3u}) {
            // Width 1, 2 or 3 at height 8 is under 4 pixels wide. The 16 bytes passed are two
            // blocks.
            Bytes small(side * 8 * 4, 0xEE);
            // The call still succeeds. Every 0xEE byte becomes 0, which shows that the decoder
            // writes zeros rather than leaving the buffer.
            ASSERT_TRUE(decode(level, 16, &small, side, 8));
            EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](unsigned char b) {
                return b == 0;
            })) << side;
        }

        Bytes untouched(6 * 5 * 4, 0xEE);
        EXPECT_FALSE(decode(level, level.size() - 1, &untouched, 6, 5));
        EXPECT_EQ(untouched, Bytes(6 * 5 * 4, 0xEE));
    }
}

// An opaque PVRTC colour word whose A and B are the same colour: 5-bit red and green, 4-bit blue
// for A (which B holds as 5 bits, the low bit copied from the top).
uint32_t pvrtcOpaqueColours(uint32_t mode, uint32_t r5, uint32_t g5, uint32_t b4) {
    // Bit 15 marks an opaque colour. Red takes bits 10 to 14, green bits 5 to 9 and the 4-bit blue
    // bits 1 to 4, which leaves bit 0 of A free for the mode.
    const uint32_t a = 0x8000 | (r5 << 10) | (g5 << 5) | (b4 << 1);
    // The 4-bit blue grows to 5 bits by copying its top bit low: 8 gives 16 | 1 = 17.
    const uint32_t b5 = (b4 << 1) | (b4 >> 3);
    const uint32_t bWord = 0x8000 | (r5 << 10) | (g5 << 5) | b5;
    // B fills the upper 16 bits, A the lower 16, and the mode lands in bit 0.
    return (bWord << 16) | a | mode;
}

TEST(PVRTCDecoder, UniformBlocksGiveOneColourAtEverySize) {
    // Red 31, green 16, blue 8 (4-bit) = 17 (5-bit): (c << 3) | (c >> 2) gives 255, 132, 140.
    const Pixel opaque = {255, 132, 140, 255};
    // Translucent A and B: alpha 5 (3 bits, so 10 of 15 = 170), red 9 (4 bits, so 19 of 31 =
    // 156), green 3 (6 of 31 = 49), blue 7 of 7 and 15 of 15 (31 of 31 = 255).
    const uint32_t translucentA = (5u << 12) | (9u << 8) | (3u << 4) | (7u << 1);
    // Bit 15 is clear, so the colours are translucent. Alpha takes bits 12 to 14, red bits 8 to 11
    // and green bits 4 to 7. A's 3-bit blue sits at bits 1 to 3, while B's 4-bit blue takes bits 0
    // to 3.
    const uint32_t translucentB = (5u << 12) | (9u << 8) | (3u << 4) | 15u;
    const uint32_t translucent = (translucentB << 16) | translucentA;
    const Pixel translucentPixel = {156, 49, 255, 170};

    struct Case {
        const char* name;
        bool is2bpp;
        uint32_t colours;
        uint32_t modulation;
        Pixel expected;
    };
    // A and B hold the same colour, so every modulation value, weight and mode gives that colour.
    // The modulation words are arbitrary for that reason.
    const Case cases[] = {
        {"4 bpp opaque", false, pvrtcOpaqueColours(0, 31, 16, 8), 0x5A5A5A5A, opaque},
        {"4 bpp punch-through mode, no index 2", false, pvrtcOpaqueColours(1, 31, 16, 8),
         0xF1F1F1F1, opaque},
        {"4 bpp translucent", false, translucent, 0xFFFFFFFF, translucentPixel},
        {"2 bpp direct", true, pvrtcOpaqueColours(0, 31, 16, 8), 0x12345678, opaque},
        {"2 bpp interpolated", true, pvrtcOpaqueColours(1, 31, 16, 8), 0x9ABCDEF0, opaque},
        {"2 bpp translucent", true, translucent, 0, translucentPixel},
    };
    // The list includes sizes below one block as well as tall, wide and square ones. Each is
    // decoded from the data size that getPVRTCDataSize gives for it.
    const unsigned int sides[][2] = {{32, 16}, {16, 32}, {8, 8}, {4, 4}, {2, 8}, {1, 1}};
    for (const Case& c : cases) {
        for (const auto& side : sides) {
            const unsigned int width = side[0];
            const unsigned int height = side[1];
            const size_t length = getPVRTCDataSize(width, height, c.is2bpp);
            const Bytes blocks =
                test::repeatBlock(test::pvrtcWord(c.modulation, c.colours), length / 8);
            Bytes rgba(static_cast<size_t>(width) * height * 4, 0xEE);
            ASSERT_TRUE(
                decodePVRTC(blocks.data(), blocks.size(), width, height, rgba.data(), c.is2bpp))
                << c.name << " " << width << "x" << height;
            for (unsigned int y = 0; y < height; ++y) {
                for (unsigned int x = 0; x < width; ++x) {
                    // ASSERT_EQ stops at the first wrong pixel rather than logging every pixel of
                    // a 32 × 16 image.
                    ASSERT_EQ(pixelAt(rgba, width, x, y), c.expected)
                        << c.name << " " << width << "x" << height << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(PVRTCDecoder, ModulationWeightsAndPunchThrough) {
    // A opaque black, B opaque white: a pixel shows B's share of 8.
    const uint32_t colours = (0xFFFFu << 16) | 0x8000u;
    struct Case {
        const char* name;
        uint32_t mode;
        uint32_t index;
        Pixel expected;
    };
    const Case cases[] = {
        {"weight 0", 0, 0, {0, 0, 0, 255}},
        {"weight 3", 0, 1, {95, 95, 95, 255}},
        {"weight 5", 0, 2, {159, 159, 159, 255}},
        {"weight 8", 0, 3, {255, 255, 255, 255}},
        {"punch-through weight 4", 1, 1, {127, 127, 127, 255}},
        {"punch-through weight 4, alpha cleared", 1, 2, {127, 127, 127, 0}},
        {"punch-through weight 8", 1, 3, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        // An 8 × 8 image at 4 bpp is 2 × 2 blocks, so there are four words. The mode is ORed into
        // bit 0 of the colour word.
        const Bytes blocks =
            test::repeatBlock(test::pvrtcWord(allIndices(c.index), colours | c.mode), 4);
        Bytes rgba(8 * 8 * 4, 0);
        ASSERT_TRUE(decodePVRTC(blocks.data(), blocks.size(), 8, 8, rgba.data(), false)) << c.name;
        // All blocks are equal, so blending between neighbouring blocks cannot change the result
        // at any pixel, including (3, 5).
        EXPECT_EQ(pixelAt(rgba, 8, 3, 5), c.expected) << c.name;
    }
}

TEST(PVRTCDecoder, BlocksAreStoredInMortonOrder) {
    // A 16 × 8 image at 4 bpp is 4 × 2 blocks. Block (3, 0) is stored at 6: the interleaved low
    // bits (y 0, x 1) give 2, and the rest of x (1) sits above them, 4.
    const Bytes black = test::pvrtcWord(0, 0x80008000u);
    // Clearing bit 0 keeps mode 0. Both colours are then opaque white.
    const Bytes white = test::pvrtcWord(0, 0xFFFFFFFFu & ~1u);
    std::vector<Bytes> words(8, black);
    words[6] = white;
    const Bytes blocks = test::joinBlocks(words);
    Bytes rgba(16 * 8 * 4, 0);
    ASSERT_TRUE(decodePVRTC(blocks.data(), blocks.size(), 16, 8, rgba.data(), false));
    // At a block's centre only that block's colours count.
    for (unsigned int by = 0; by < 2; ++by) {
        for (unsigned int bx = 0; bx < 4; ++bx) {
            // Only block (3, 0), stored at word 6, is white. A wrong storage order would light a
            // different block centre.
            const int level = bx == 3 && by == 0 ? 255 : 0;
            EXPECT_EQ(pixelAt(rgba, 16, bx * 4 + 2, by * 4 + 2), (Pixel{level, level, level, 255}))
                << "block " << bx << "," << by;
        }
    }
}

TEST(PVRTCDecoder, RefusesSizesOtherThanPowersOfTwoAndShortBlocks) {
    // 32 bytes is four 8-byte words.
    const Bytes blocks(4 * 8, 0);
    Bytes rgba(12 * 8 * 4, 0xEE);
    // Width 12 is not a power of two, and width 0 is refused as well.
    EXPECT_FALSE(decodePVRTC(blocks.data(), blocks.size(), 12, 8, rgba.data(), false));
    EXPECT_FALSE(decodePVRTC(blocks.data(), blocks.size(), 0, 8, rgba.data(), false));
    // 16 × 8 at 2 bpp is the smallest image, 4 blocks; one byte fewer is refused.
    EXPECT_FALSE(decodePVRTC(blocks.data(), blocks.size() - 1, 16, 8, rgba.data(), true));
    // None of the three refused calls wrote a byte.
    EXPECT_EQ(rgba, Bytes(12 * 8 * 4, 0xEE));
}

}  // namespace
}  // namespace engine
