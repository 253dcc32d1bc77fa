/*
 * Feeds hand-built TGA files through loadTGA and checks the record it returns. It covers the
 * status given for each refused file, the row order and red/blue swap of loaded pixels, and how
 * run-length packets are cut to the picture size. load wraps a byte vector for the loader.
 * pixelsOf copies exactly width × height × bytes-per-pixel from a loaded record, so that is all
 * the tests compare.
 */
#include "engine/image/TGAlib.h"

#include <gtest/gtest.h>

#include "tests/support/ImageEncoders.h"

namespace engine {
namespace {

using test::Bytes;
using test::makeTga;

std::unique_ptr<TGARecord> load(const Bytes& bytes) {
    return loadTGA(bytes.data(), bytes.size());
}

Bytes pixelsOf(const TGARecord& record) {
    // The product is formed in size_t. For a 1 × 2, 24-bit record it is 1 × 2 × (24 / 8) = 6
    // bytes.
    const size_t length = size_t{record.width} * record.height * (record.pixelDepth / 8);
    return Bytes(record.imageData, record.imageData + length);
}

TEST(loadTGA, ReportsWhyAFileCannotBeRead) {
    // A null buffer is the one input that yields no record at all.
    EXPECT_EQ(loadTGA(nullptr, 100), nullptr);

    struct Case {
        const char* name;
        Bytes bytes;
        int status;
    };
    // In the run-length cases a packet byte with the top bit set repeats one pixel (low seven bits
    // + 1) times; otherwise that many raw pixels follow. So 0x81 gives 2 of the 4 pixels wanted,
    // and 0xFF twice gives 256 of 257. Width 16384 gets past the header checks and fails on
    // missing data, while 16385 is refused at the header.
    const Case cases[] = {
        {"17-byte header", Bytes(17, 0), TGARecord::kBadHeaderOrMemory},
        {"colour-mapped", makeTga(1, 1, 1, 8, 0, {0}), TGARecord::kColorMapped},
        {"type 9", makeTga(9, 1, 1, 8, 0, {0}), TGARecord::kUnsupportedType},
        {"type 11", makeTga(11, 1, 1, 8, 0, {0}), TGARecord::kUnsupportedType},
        {"pixels short by one byte", makeTga(2, 2, 1, 24, 0, Bytes(5, 1)), TGARecord::kShortData},
        {"grey pixels short", makeTga(3, 4, 4, 8, 0, Bytes(15, 1)), TGARecord::kShortData},
        {"run-length input ends early", makeTga(10, 4, 1, 24, 0, {0x81, 1, 2, 3}),
         TGARecord::kShortData},
        {"run-length pixel cut", makeTga(10, 2, 1, 24, 0, {0x01, 1, 2, 3, 4}),
         TGARecord::kShortData},
        {"width 0", makeTga(2, 0, 4, 24, 0, {}), TGARecord::kBadHeaderOrMemory},
        {"depth below a byte", makeTga(2, 1, 1, 4, 0, {0}), TGARecord::kBadHeaderOrMemory},
        {"width 65535", makeTga(2, 65535, 65535, 32, 0, {}), TGARecord::kBadHeaderOrMemory},
        {"width 16385", makeTga(10, 16385, 1, 32, 0, {}), TGARecord::kBadHeaderOrMemory},
        // Headers alone that ask for 8.3 GB and 1 GiB: refused before anything is allocated.
        {"run-length depth 248, 16384 square", makeTga(10, 16384, 16384, 248, 0, {}),
         TGARecord::kBadHeaderOrMemory},
        {"depth 12", makeTga(2, 1, 1, 12, 0, {1, 2}), TGARecord::kBadHeaderOrMemory},
        {"run-length depth 32, 16384 square", makeTga(10, 16384, 16384, 32, 0, {}),
         TGARecord::kShortData},
        {"run-length 16384 square from a few full runs",
         makeTga(10, 16384, 16384, 8, 0, {0xFF, 1, 0xFF, 2, 0xFF, 3}), TGARecord::kShortData},
        {"run-length one pixel more than two runs give",
         makeTga(10, 257, 1, 8, 0, {0xFF, 1, 0xFF, 2}), TGARecord::kShortData},
    };
    // A refusal still returns a record, so its status can be read, and no pixel buffer is left in
    // it.
    for (const Case& c : cases) {
        const auto record = load(c.bytes);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->status, c.status) << c.name;
        EXPECT_EQ(record->imageData, nullptr) << c.name;
    }
}

TEST(loadTGA, ReversesRowsWhenBitFiveIsSetAndSwapsRedAndBlue) {
    // Two rows of one 24-bit pixel each, stored B, G, R.
    const Bytes payload = {3, 2, 1, 6, 5, 4};
    struct Case {
        const char* name;
        unsigned char type;
        unsigned char descriptor;
        Bytes payload;
        Bytes pixels;
    };
    // Stored B, G, R comes back R, G, B. With bit 5 clear the rows keep their stored order; with
    // it set they swap. flipped stays false either way.
    const Case cases[] = {
        {"bit 5 clear", 2, 0x00, payload, {1, 2, 3, 4, 5, 6}},
        {"bit 5 set", 2, 0x20, payload, {4, 5, 6, 1, 2, 3}},
        {"run-length, bit 5 set", 10, 0x20, {0x01, 3, 2, 1, 6, 5, 4}, {4, 5, 6, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const auto record = load(makeTga(c.type, 1, 2, 24, c.descriptor, c.payload));
        ASSERT_EQ(record->status, TGARecord::kLoaded) << c.name;
        EXPECT_FALSE(record->flipped) << c.name;
        EXPECT_EQ(pixelsOf(*record), c.pixels) << c.name;
    }
}

TEST(loadTGA, RunLengthPacketsFillThePictureAndNeverPassIt) {
    struct Case {
        const char* name;
        uint16_t width;
        unsigned char depth;
        Bytes packets;
        Bytes pixels;
    };
    // 0x81 repeats 7 twice and 0x01 copies 8 and 9. In the 32-bit case 0x00 copies one B, G, R, A
    // pixel 4, 3, 2, 1 as 2, 3, 4, 1, then the run fills the last 2 pixels with 6, 7, 8, 5. 0x7F
    // announces 128 raw pixels, but only 1 and 2 are taken.
    const Case cases[] = {
        {"run then raw pixels", 4, 8, {0x81, 7, 0x01, 8, 9}, {7, 7, 8, 9}},
        // The last run announces 128 pixels where 2 are left.
        {"overlong last run",
         3,
         32,
         {0x00, 4, 3, 2, 1, 0xFF, 8, 7, 6, 5},
         {2, 3, 4, 1, 6, 7, 8, 5, 6, 7, 8, 5}},
        {"overlong last raw packet", 2, 8, {0x7F, 1, 2, 3, 4}, {1, 2}},
    };
    for (const Case& c : cases) {
        const auto record = load(makeTga(10, c.width, 1, c.depth, 0, c.packets));
        ASSERT_EQ(record->status, TGARecord::kLoaded) << c.name;
        EXPECT_EQ(pixelsOf(*record), c.pixels) << c.name;
    }

    // Two full runs are exactly as many pixels as their bytes can give.
    const auto record = load(makeTga(10, 256, 1, 8, 0, {0xFF, 7, 0xFF, 8}));
    // 0xFF twice gives 128 pixels of 7, then 128 of 8, filling width 256 with nothing left over.
    ASSERT_EQ(record->status, TGARecord::kLoaded);
    Bytes pixels(128, 7);
    pixels.resize(256, 8);
    EXPECT_EQ(pixelsOf(*record), pixels);
}

}  // namespace
}  // namespace engine
