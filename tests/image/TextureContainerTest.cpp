// PVR, PKM, DDS and KTX containers built here from hand-made headers and blocks: which levels are
// kept for the GPU or decoded, where they lie, and what hostile headers come to.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/image/Image.h"
#include "tests/support/ImageEncoders.h"

namespace engine {
namespace {

using test::Bytes;
using PixelFormat = Texture2D::PixelFormat;

// gpuTakes hands these names to the configuration. Their presence decides whether a matching
// format is kept for the GPU or decoded, and for BGRA whether the file loads at all.
constexpr const char* kPVRTC = "GL_IMG_texture_compression_pvrtc";
constexpr const char* kS3TC = "GL_EXT_texture_compression_s3tc";
constexpr const char* kATC = "GL_AMD_compressed_ATC_texture";
constexpr const char* kBGRA = "GL_IMG_texture_format_BGRA8888";

// Pixel-format words passed to makePvr3 as they stand.
constexpr uint64_t kPvr3RGBA8888 = 0x0808080861626772ull;
constexpr uint64_t kPvr3ETC1 = 6;
constexpr uint64_t kPvr3PVRTC4 = 2;

// The loaders that only the image's own dispatch reaches, and its premultiplied flag.
class ProbeImage : public Image {
public:
    using Image::initWithETCData;
    using Image::initWithPVRv2Data;
    // Lets a test seed the flag before loading, so it can tell whether a loader overwrote the flag
    // or left it alone.
    void setPremultiplied(bool premultiplied) { _hasPremultipliedAlpha = premultiplied; }
};

// Owns one ProbeImage and releases it once on destruction. Copying is deleted so the release
// cannot happen twice.
class Probe {
public:
    Probe() : _image(new ProbeImage()) {}
    ~Probe() { _image->release(); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ProbeImage* operator->() const { return _image; }

    // Goes through initWithImageData, so the container kind is detected from the bytes, packed
    // files included.
    bool load(const Bytes& bytes) const {
        return _image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()));
    }
    // Copies mipmap i's bytes. i is not checked here, so callers assert the level count first.
    Bytes level(int i) const {
        const MipmapInfo& level = _image->getMipmaps()[i];
        return Bytes(level.address, level.address + level.len);
    }

private:
    ProbeImage* _image;
};

// A solid ETC1 block: base colour (4 bits a channel) in both halves, modifier +2 everywhere.
Bytes solidEtc1(int r, int g, int b) {
    const int base[3] = {r, g, b};
    const int indices[16] = {};
    return test::etc1IndividualBlock(base, base, 0, 0, false, indices);
}

// What solidEtc1 decodes to, as RGB bytes for that many pixels.
Bytes solidRgb(int r, int g, int b, size_t pixels) {
    Bytes out;
    for (size_t i = 0; i < pixels; ++i) {
        for (const int c : {r, g, b}) {
            // Each 4-bit channel is widened by 17 and the +2 modifier added, clamped at 255. So 15
            // gives 257, kept as 255; 8 gives 138; 0 gives 2.
            out.push_back(static_cast<unsigned char>(std::min(255, c * 17 + 2)));
        }
    }
    return out;
}

Bytes solidRgba(const std::vector<int>& rgba, size_t pixels) {
    Bytes out;
    for (size_t i = 0; i < pixels; ++i) {
        out.insert(out.end(), rgba.begin(), rgba.end());
    }
    return out;
}

// Each test sets the GPU facts it needs and leaves none behind.
class TextureContainerTest : public ::testing::Test {
protected:
    // Every test starts with no extensions and with NPOT support, including tests that never call
    // gpuTakes.
    void SetUp() override { gpuTakes({}); }
    void TearDown() override {
        // The configuration singleton and the class-wide PVR flag outlive the test object, so both
        // are reset here.
        Configuration::destroyInstance();
        Image::setPVRImagesHavePremultipliedAlpha(false);
    }

    // Names are joined with a trailing space each, so {a, b} becomes "a b ". names stays alive
    // until storeGpuInfo returns. maxTextureSize is 16384 in every test.
    static void gpuTakes(const std::vector<std::string>& extensions, bool npot = true) {
        std::string names;
        for (const std::string& name : extensions) {
            names += name + " ";
        }
        Configuration::GpuFacts facts;
        facts.extensions = names.c_str();
        facts.maxTextureSize = 16384;
        facts.supportsNPOT = npot;
        Configuration::getInstance()->storeGpuInfo(facts);
    }
};

TEST_F(TextureContainerTest, PvrVersion3Etc1LevelsDecodeToRgbAtTheirOffsets) {
    // 16 × 16 down to 1 × 1: 16, 4, 1, 1 and 1 blocks, one colour a level.
    const int colours[5][3] = {{15, 0, 0}, {0, 15, 0}, {0, 0, 15}, {8, 8, 8}, {1, 2, 3}};
    // An ETC1 block covers 4 × 4 pixels, and any smaller level still takes one block. So 16 × 16
    // is 16 blocks, 8 × 8 is 4, and 4 × 4, 2 × 2 and 1 × 1 are one each.
    const int blockCounts[5] = {16, 4, 1, 1, 1};
    Bytes chain;
    for (int i = 0; i < 5; ++i) {
        const Bytes level =
            test::repeatBlock(solidEtc1(colours[i][0], colours[i][1], colours[i][2]),
                              static_cast<size_t>(blockCounts[i]));
        chain.insert(chain.end(), level.begin(), level.end());
    }
    // The chain always holds five levels. With three announced, the trailing two must be left
    // unread.
    for (const int levels : {3, 5}) {
        SCOPED_TRACE(levels);
        Probe image;
        ASSERT_TRUE(image.load(test::makePvr3(16, 16, kPvr3ETC1, levels, 0, chain)));
        EXPECT_EQ(image->getFileType(), Image::Format::PVR);
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
        ASSERT_EQ(image->getNumberOfMipmaps(), levels);
        EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
        // getDataLen reports the top level alone, 16 × 16 × 3 = 768 bytes, whatever the level
        // count.
        EXPECT_EQ(image->getDataLen(), 16 * 16 * 3);
        size_t side = 16;
        for (int i = 0; i < levels; ++i, side /= 2) {
            EXPECT_EQ(image.level(i),
                      solidRgb(colours[i][0], colours[i][1], colours[i][2], side * side))
                << "level " << i;
        }
    }
}

TEST_F(TextureContainerTest, PvrLevelsAreKeptForTheGpuOrDecoded) {
    // PVRTC 4 bpp with alpha, 8 × 8 down to 1 × 1: every level is 2 × 2 blocks of 8 bytes.
    const uint32_t white = 0xFFFFFFFEu;
    // The 16 blocks are 4 levels of 4 blocks each. The top level is 8 × 8 × 4 bits / 8 = 32 bytes,
    // and each smaller level is padded up to the same 32.
    const Bytes pvrtcChain = test::repeatBlock(test::pvrtcWord(0, white), 16);
    const Bytes pvrtc = test::makePvr2(8, 8, 0x19, pvrtcChain);
    // RGBA8888 2 × 2 then 1 × 1.
    const Bytes rgbaChain = solidRgba({1, 2, 3, 4}, 5);
    const Bytes bgra = test::makePvr2(2, 2, 0x1A, rgbaChain);

    {
        SCOPED_TRACE("PVRTC decoded");
        Probe image;
        // With no extensions, PVRTC is decoded to RGBA8888 level by level, and every expected
        // channel is 255.
        ASSERT_TRUE(image.load(pvrtc));
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image->getNumberOfMipmaps(), 4);
        EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
        for (int i = 0; i < 4; ++i) {
            const size_t side = size_t{8} >> i;
            EXPECT_EQ(image.level(i), solidRgba({255, 255, 255, 255}, side * side)) << i;
        }
    }
    // From here on the GPU takes PVRTC and BGRA8888, so the same file keeps its compressed levels.
    gpuTakes({kPVRTC, kBGRA});
    {
        SCOPED_TRACE("PVRTC kept");
        Probe image;
        ASSERT_TRUE(image.load(pvrtc));
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::PVRTC4A);
        EXPECT_TRUE(image->isCompressed());
        ASSERT_EQ(image->getNumberOfMipmaps(), 4);
        EXPECT_EQ(image->getDataLen(), 128);
        for (int i = 0; i < 4; ++i) {
            // Kept levels lie back to back, level i at 32 × i, for 4 × 32 = 128 bytes in all.
            EXPECT_EQ(image->getMipmaps()[i].address, image->getData() + 32 * i) << i;
            EXPECT_EQ(image->getMipmaps()[i].len, 32) << i;
        }
    }
    {
        SCOPED_TRACE("BGRA8888 with the GPU's support");
        Probe image;
        ASSERT_TRUE(image.load(bgra));
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::BGRA8888);
        ASSERT_EQ(image->getNumberOfMipmaps(), 2);
        // The 1 × 1 level comes back byte for byte as stored, with no channel swap.
        EXPECT_EQ(image.level(1), solidRgba({1, 2, 3, 4}, 1));
    }
    // Without the BGRA extension the BGRA file is refused rather than converted.
    gpuTakes({});
    Probe refused;
    EXPECT_FALSE(refused.load(bgra));
}

TEST_F(TextureContainerTest, PremultipliedFlagOfEachVersion) {
    const Bytes pixel = {10, 20, 30, 40};
    struct Case {
        const char* name;
        Bytes file;
        bool classFlag;
        bool before;
        bool after;
    };
    // Version 2 sets the image flag from the class-wide flag, whatever the image held before.
    // Version 3 ignores the class-wide flag: a flags word of 2 turns the image flag on, and 0
    // leaves a false flag false. The pixel comes back unchanged in every case, so the flag is only
    // recorded, not applied.
    const Case cases[] = {
        {"version 2 takes the class-wide flag", test::makePvr2(1, 1, 0x12, pixel), true, false,
         true},
        {"version 2, class-wide flag off", test::makePvr2(1, 1, 0x12, pixel), false, true, false},
        {"version 3 without the bit keeps the flag",
         test::makePvr3(1, 1, kPvr3RGBA8888, 1, 0, pixel), true, false, false},
        {"version 3 with the bit", test::makePvr3(1, 1, kPvr3RGBA8888, 1, 2, pixel), false, false,
         true},
    };
    for (const Case& c : cases) {
        Image::setPVRImagesHavePremultipliedAlpha(c.classFlag);
        Probe image;
        image->setPremultiplied(c.before);
        ASSERT_TRUE(image.load(c.file)) << c.name;
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.after) << c.name;
        EXPECT_EQ(Bytes(image->getData(), image->getData() + image->getDataLen()), pixel) << c.name;
    }
}

TEST_F(TextureContainerTest, PowersOfTwoWhereTheGpuOrPvrtcNeedsThem) {
    // Neither side of 6 × 4 is a power of two. It loads while NPOT is supported and is refused
    // once it is not, while 4 × 4 still loads.
    const Bytes rgba6x4 = test::makePvr2(6, 4, 0x12, Bytes(6 * 4 * 4, 7));
    Probe npot;
    EXPECT_TRUE(npot.load(rgba6x4));
    gpuTakes({}, false);
    Probe refused;
    EXPECT_FALSE(refused.load(rgba6x4));
    Probe square;
    EXPECT_TRUE(square.load(test::makePvr2(4, 4, 0x12, Bytes(4 * 4 * 4, 7))));
}

TEST_F(TextureContainerTest, PkmDecodesToRgbAndRefusesLooseEncodedSizes) {
    // 5 × 3 pixels in 2 × 1 blocks.
    const Bytes blocks = test::joinBlocks({solidEtc1(15, 0, 0), solidEtc1(0, 0, 15)});
    // 5 × 3 rounds up to 8 × 4 pixels, two blocks wide and one high. In every row, columns 0–3
    // come from the red block and column 4 from the blue one.
    Probe image;
    ASSERT_TRUE(image.load(test::makePkm(5, 3, blocks)));
    EXPECT_EQ(image->getFileType(), Image::Format::ETC);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getHeight(), 3);
    // ETC images report premultiplied alpha as true.
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    const Bytes red = solidRgb(15, 0, 0, 1);
    const Bytes blue = solidRgb(0, 0, 15, 1);
    const Bytes data(image->getData(), image->getData() + image->getDataLen());
    // Only the 5 × 3 picture is kept after decoding, 5 × 3 × 3 = 45 bytes, not the padded 8 × 4.
    ASSERT_EQ(data.size(), 5u * 3 * 3);
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(Bytes(data.begin() + i * 3, data.begin() + i * 3 + 3), i % 5 < 4 ? red : blue)
            << i;
    }

    // Three blocks come with a last pair of sizes, 12 × 4, that does not match 8 × 4. Both format
    // detection and the direct ETC loader refuse the file.
    const Bytes wide = test::makePkm(8, 4, test::repeatBlock(solidEtc1(1, 1, 1), 3), 12, 4);
    Probe byDetection;
    EXPECT_FALSE(byDetection.load(wide));
    Probe direct;
    EXPECT_FALSE(direct->initWithETCData(wide.data(), static_cast<ssize_t>(wide.size())));
}

TEST_F(TextureContainerTest, DdsAndKtxLevelsDecodedOrKeptAtTheirOffsets) {
    // 8 × 8 down to 1 × 1; the first level red, the others blue. DXT1 and ATC RGB blocks are 8
    // bytes: 4 blocks, then 1 a level.
    const Bytes dxtRed = test::colourBlock(0xF800, 0, 0);
    const Bytes dxtBlue = test::colourBlock(0x001F, 0, 0);
    const Bytes ddsLevels =
        test::joinBlocks({test::repeatBlock(dxtRed, 4), dxtBlue, dxtBlue, dxtBlue, Bytes(8, 0xCD)});
    // Ten levels announced; they stop after 1 × 1.
    const Bytes dds = test::makeDds(8, 8, 10, "DXT1", ddsLevels);
    const Bytes atcRed = test::colourBlock(0x7C00, 0, 0);
    const Bytes atcBlue = test::colourBlock(0, 0x001F, 0xFFFFFFFF);
    const Bytes ktx = test::makeKtx(
        0x8C92, 8, 8, 4, {test::repeatBlock(atcRed, 4), atcBlue, atcBlue, atcBlue}, Bytes(12, 'k'));
    const std::vector<int> red = {248, 0, 0, 255};
    const std::vector<int> blue = {0, 0, 248, 255};

    struct Case {
        const char* name;
        std::vector<std::string> extensions;
        Bytes file;
        PixelFormat format;
        // Offsets of the levels in the data, and their lengths.
        std::vector<int> offsets;
        std::vector<int> lengths;
    };
    // Decoded levels are 8 × 8, 4 × 4, 2 × 2 and 1 × 1 RGBA: 256, 64, 16 and 4 bytes, at offsets
    // 0, 256, 320 and 336. Kept levels are 32 bytes (4 blocks of 8), then 8 bytes each.
    const Case cases[] = {
        {"DDS decoded", {}, dds, PixelFormat::RGBA8888, {0, 256, 320, 336}, {256, 64, 16, 4}},
        {"DDS kept", {kS3TC}, dds, PixelFormat::S3TC_DXT1, {0, 32, 40, 48}, {32, 8, 8, 8}},
        {"KTX decoded", {}, ktx, PixelFormat::RGBA8888, {0, 256, 320, 336}, {256, 64, 16, 4}},
        // Each level after the first follows its 4-byte size.
        {"KTX kept", {kATC}, ktx, PixelFormat::ATC_RGB, {0, 36, 48, 60}, {32, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpuTakes(c.extensions);
        Probe image;
        ASSERT_TRUE(image.load(c.file));
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_EQ(image->getWidth(), 8);
        ASSERT_EQ(image->getNumberOfMipmaps(), 4);
        // The data ends where the last level ends. Decoded, that is 336 + 4 = 340.
        EXPECT_EQ(image->getDataLen(), c.offsets.back() + c.lengths.back());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(image->getMipmaps()[i].address, image->getData() + c.offsets[i]) << i;
            EXPECT_EQ(image->getMipmaps()[i].len, c.lengths[i]) << i;
        }
        if (c.format == PixelFormat::RGBA8888) {
            EXPECT_EQ(image.level(0), solidRgba(red, 64));
            EXPECT_EQ(image.level(1), solidRgba(blue, 16));
            // 2 × 2 and 1 × 1 are too small to decode.
            EXPECT_EQ(image.level(2), Bytes(16, 0));
            EXPECT_EQ(image.level(3), Bytes(4, 0));
        } else {
            EXPECT_EQ(image.level(1),
                      dxtBlue.size() == 8 && c.format == PixelFormat::ATC_RGB ? atcBlue : dxtBlue);
        }
    }

    // A single level keeps only its own bytes, so the GPU is told its exact size.
    gpuTakes({kS3TC});
    // An announced count of 0 still gives one level. Of the 40 bytes supplied, only the single
    // 16-byte DXT5 block for 4 × 4 is kept.
    Probe single;
    ASSERT_TRUE(single.load(test::makeDds(4, 4, 0, "DXT5", Bytes(40, 1))));
    EXPECT_EQ(single->getRenderFormat(), PixelFormat::S3TC_DXT5);
    EXPECT_EQ(single->getNumberOfMipmaps(), 1);
    EXPECT_EQ(single->getDataLen(), 16);
}

TEST_F(TextureContainerTest, PackedContainersLoadLikeBareOnes) {
    const Bytes pvr = test::makePvr3(2, 2, kPvr3RGBA8888, 1, 0, solidRgba({9, 8, 7, 6}, 4));
    // gzip and CCZ wrappers are unpacked first, and the PVR inside is detected and loaded as if it
    // were bare.
    for (const Bytes& packed : {test::gzipPack(pvr), test::cczPack(pvr)}) {
        Probe image;
        ASSERT_TRUE(image.load(packed));
        EXPECT_EQ(image->getFileType(), Image::Format::PVR);
        EXPECT_EQ(Bytes(image->getData(), image->getData() + image->getDataLen()),
                  solidRgba({9, 8, 7, 6}, 4));
    }
}

// Rewrites one little-endian word of a copy.
Bytes patched(Bytes bytes, size_t offset, uint32_t value) {
    // The copy is taken by value, so the base file that other cases patch stays intact.
    test::putLE32(&bytes, offset, value);
    return bytes;
}

Bytes cut(const Bytes& bytes, size_t length) {
    // length must not exceed the size; every call here makes a file shorter.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

TEST_F(TextureContainerTest, HostileHeadersGiveFalseWithOneLogLine) {
    // 64 + 16 + 4 bytes hold the 4 × 4, 2 × 2 and 1 × 1 RGBA levels.
    const Bytes pvr2 = test::makePvr2(4, 4, 0x12, Bytes(4 * 4 * 4 + 4 * 4 + 4, 1));
    // 21 blocks fill the three announced levels from 16 × 16: 16, then 4, then 1.
    const Bytes etcChain = test::repeatBlock(solidEtc1(1, 2, 3), 16 + 4 + 1);
    const Bytes pvr3 = test::makePvr3(16, 16, kPvr3ETC1, 3, 0, etcChain);
    const Bytes pvrtc = test::makePvr3(8, 8, kPvr3PVRTC4, 1, 0, Bytes(32, 0));
    const Bytes pkm = test::makePkm(8, 8, test::repeatBlock(solidEtc1(1, 1, 1), 4));
    // 80 bytes hold four 16-byte DXT5 blocks for 8 × 8, then one for 4 × 4.
    const Bytes dds = test::makeDds(8, 8, 2, "DXT5", Bytes(16 * 4 + 16, 2));
    const Bytes ktx =
        test::makeKtx(0x87EE, 8, 8, 2, {Bytes(16 * 4, 3), Bytes(16, 3)}, Bytes(8, 'k'));

    struct Case {
        const char* name;
        Bytes file;
        const char* kind;
    };
    // For the key/value case "ending at the size field", the length is set so that only 3 bytes
    // follow the key/value data, too few for a 4-byte level size.
    const Case cases[] = {
        {"PVR 2 cut in its levels", cut(pvr2, pvr2.size() - 1), "PVR"},
        {"PVR 2 pixel type 0x14", patched(pvr2, 16, 0x14), "PVR"},
        {"PVR 2 data length 0", patched(pvr2, 20, 0), "PVR"},
        {"PVR 2 data length 17", patched(pvr2, 20, 17), "PVR"},
        {"PVR 2 data length past the end", patched(pvr2, 20, 0xFFFFFFFF), "PVR"},
        {"PVR 2 width 0", patched(pvr2, 8, 0), "PVR"},
        {"PVR 2 width 65535", patched(pvr2, 8, 65535), "PVR"},
        {"PVR 2 height 0xFFFFFFFF", patched(pvr2, 4, 0xFFFFFFFF), "PVR"},
        {"PVR 2 more than 16 levels", test::makePvr2(1, 1, 0x12, Bytes(17 * 4, 1)), "PVR"},
        {"PVR 3 level count 0", patched(pvr3, 44, 0), "PVR"},
        {"PVR 3 level count 17", patched(pvr3, 44, 17), "PVR"},
        {"PVR 3 level count 0xFFFFFFFF", patched(pvr3, 44, 0xFFFFFFFF), "PVR"},
        {"PVR 3 full chain announced, three levels there", patched(pvr3, 44, 5), "PVR"},
        {"PVR 3 metadata past the end", patched(pvr3, 48, 0xFFFFFFFF), "PVR"},
        {"PVR 3 metadata longer than the levels", patched(pvr3, 48, 17), "PVR"},
        {"PVR 3 width 65535", patched(pvr3, 28, 65535), "PVR"},
        {"PVR 3 unknown pixel format", patched(pvr3, 8, 17), "PVR"},
        {"PVR 3 header alone", cut(pvr3, 52), "PVR"},
        {"PVR 3 PVRTC 12 wide", patched(pvrtc, 28, 12), "PVR"},
        {"PKM cut in its blocks", cut(pkm, pkm.size() - 1), "PKM"},
        {"PKM of 65535 x 65535", test::makePkm(65535, 65535, Bytes(64, 0), 65535, 65535), "PKM"},
        {"PKM of 0 x 0", test::makePkm(0, 0, Bytes(8, 0), 0, 0), "PKM"},
        {"DDS shorter than its header", cut(dds, 127), "DDS"},
        {"DDS cut in its levels", cut(dds, dds.size() - 1), "DDS"},
        {"DDS code DXT2", test::makeDds(8, 8, 1, "DXT2", Bytes(64, 0)), "DDS"},
        {"DDS width 0", patched(dds, 16, 0), "DDS"},
        {"DDS width 65535", patched(dds, 16, 65535), "DDS"},
        {"DDS 17 levels", patched(dds, 28, 17), "DDS"},
        {"DDS 0xFFFFFFFF levels", patched(dds, 28, 0xFFFFFFFF), "DDS"},
        {"KTX shorter than its header", cut(ktx, 63), "KTX"},
        {"KTX key/value data past the end", patched(ktx, 60, 0xFFFFFFFF), "KTX"},
        {"KTX key/value data ending at the size field", patched(ktx, 60, ktx.size() - 64 - 3),
         "KTX"},
        {"KTX cut in its levels", cut(ktx, ktx.size() - 1), "KTX"},
        {"KTX of ETC1", patched(ktx, 28, 0x8D64), "KTX"},
        {"KTX height 0", patched(ktx, 40, 0), "KTX"},
        {"KTX width 0xFFFFFFFF", patched(ktx, 36, 0xFFFFFFFF), "KTX"},
        {"KTX 17 levels", patched(ktx, 56, 17), "KTX"},
    };
    for (const Case& c : cases) {
        Probe image;
        // Only the load's own output is captured, so the line count covers just this refusal.
        testing::internal::CaptureStdout();
        const bool loaded = image.load(c.file);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        EXPECT_EQ(image->getNumberOfMipmaps(), 0) << c.name;
        // Each refusal writes exactly one line naming its container kind, and leaves no data or
        // mipmaps behind.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
        EXPECT_NE(log.find(c.kind), std::string::npos) << c.name << ": " << log;
    }
}

}  // namespace
}  // namespace engine
