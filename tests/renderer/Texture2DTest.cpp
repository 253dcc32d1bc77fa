/*
 * Checks Texture2D end to end: first its CPU pixel-format conversions, byte for byte, then uploads
 * through a GL fixture whose drawn result is read back and compared texel by texel within a small
 * tolerance. Test cases are tables walked in loops, and each failure is tagged with the case name
 * or format. Texture2DTest records every texture it makes, so TearDown can release them even when
 * an assertion ends a test early. LevelsImage lets tests hand initWithImage exact mip levels, a
 * render format and a premultiplied flag. Some tests change process-wide state, such as the
 * content scale, the default alpha format and the GPU facts, through singletons and the fixture.
 */
#include "engine/renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/image/Image.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/scene/FontDefinition.h"
#include "tests/renderer/TextureFixture.h"

namespace engine {
namespace {

using PixelFormat = Texture2D::PixelFormat;
using Bytes = std::vector<unsigned char>;
using test::colourNear;

// Packs each 16-bit value in host byte order, two bytes apiece, so expected outputs can be written
// as packed words such as 0xF00F and still be compared as raw bytes with the converter's output.
Bytes native16(std::initializer_list<uint16_t> values) {
    Bytes bytes;
    for (uint16_t value : values) {
        unsigned char two[2];
        std::memcpy(two, &value, 2);
        bytes.insert(bytes.end(), two, two + 2);
    }
    return bytes;
}

// Reads one 16-bit texel in host byte order; memcpy avoids an unaligned or type-punned load from
// the byte buffer.
uint16_t read16(const unsigned char* p) {
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

// An image whose levels, format and premultiplied flag a test sets, as the container loaders
// would; the levels share one block, as they do in a decoded file.
class LevelsImage : public Image {
public:
    // Copies all levels back to back into one malloc'd block of their summed size, then records in
    // _mipmaps where each level starts and how long it is, in the order given. For example, levels
    // of 16 and 4 bytes give a 20-byte block with level 1 at offset 16.
    LevelsImage(PixelFormat format, int width, int height, const std::vector<Bytes>& levels,
                bool premultiplied) {
        size_t total = 0;
        for (const Bytes& level : levels) {
            total += level.size();
        }
        _data = static_cast<unsigned char*>(std::malloc(total));
        _dataLen = static_cast<ssize_t>(total);
        unsigned char* at = _data;
        for (const Bytes& level : levels) {
            std::memcpy(at, level.data(), level.size());
            _mipmaps[_numberOfMipmaps].address = at;
            _mipmaps[_numberOfMipmaps].len = static_cast<int>(level.size());
            ++_numberOfMipmaps;
            at += level.size();
        }
        _width = width;
        _height = height;
        _renderFormat = format;
        _hasPremultipliedAlpha = premultiplied;
    }
};

// One 4 × 4 DXT1 block: rows 0 and 2 red (colour 0), rows 1 and 3 blue (colour 1).
const Bytes kDxt1RedBlueRows = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x00, 0x55};

// Each row converts one or two pixels and checks the returned format, an output buffer distinct
// from the input, and exact bytes. Packed values keep the top bits of each channel: RGB888 {0xFF,
// 0x80, 0x08} to 565 is 31<<11 | 32<<5 | 1 = 0xFC01, and grey 200 to 4444 repeats 200>>4 = 0xC in
// each colour nibble, with alpha 0xF. For 5551, alpha 128 sets the low bit and 127 clears it.
TEST(Texture2DConversion, FollowsTheRuleOfEachPair) {
    const struct {
        const char* name;
        PixelFormat from;
        Bytes in;
        PixelFormat to;
        Bytes out;
    } cases[] = {
        {"half alpha sets the 5551 bit",
         PixelFormat::RGBA8888,
         {255, 255, 255, 128},
         PixelFormat::RGB5A1,
         native16({0xFFFF})},
        {"alpha below half clears it",
         PixelFormat::RGBA8888,
         {255, 255, 255, 127},
         PixelFormat::RGB5A1,
         native16({0xFFFE})},
        {"red as grey", PixelFormat::RGB888, {255, 0, 0}, PixelFormat::I8, {76}},
        {"red as 4444",
         PixelFormat::RGB888,
         {255, 0, 0},
         PixelFormat::RGBA4444,
         native16({0xF00F})},
        {"red as grey with alpha", PixelFormat::RGB888, {255, 0, 0}, PixelFormat::AI88, {76, 255}},
        {"opaque from rgb",
         PixelFormat::RGB888,
         {10, 20, 30},
         PixelFormat::RGBA8888,
         {10, 20, 30, 255}},
        {"565 from rgb",
         PixelFormat::RGB888,
         {0xFF, 0x80, 0x08},
         PixelFormat::RGB565,
         native16({0xFC01})},
        {"5551 from rgb is opaque",
         PixelFormat::RGB888,
         {0x08, 0x10, 0x20},
         PixelFormat::RGB5A1,
         native16({0x0889})},
        {"two pixels to 565",
         PixelFormat::RGBA8888,
         {255, 255, 255, 0, 0, 0, 0, 255},
         PixelFormat::RGB565,
         native16({0xFFFF, 0x0000})},
        {"alpha only", PixelFormat::RGBA8888, {1, 2, 3, 200}, PixelFormat::A8, {200}},
        {"alpha dropped", PixelFormat::RGBA8888, {1, 2, 3, 200}, PixelFormat::RGB888, {1, 2, 3}},
        {"grey with alpha", PixelFormat::RGBA8888, {1, 2, 3, 200}, PixelFormat::AI88, {2, 200}},
        {"rgba to 4444",
         PixelFormat::RGBA8888,
         {0x12, 0x34, 0x56, 0x78},
         PixelFormat::RGBA4444,
         native16({0x1357})},
        {"grey to rgba", PixelFormat::I8, {200}, PixelFormat::RGBA8888, {200, 200, 200, 255}},
        {"grey to 565", PixelFormat::I8, {200}, PixelFormat::RGB565, native16({0xCE59})},
        {"grey to 4444", PixelFormat::I8, {200}, PixelFormat::RGBA4444, native16({0xCCCF})},
        {"grey to 5551", PixelFormat::I8, {200}, PixelFormat::RGB5A1, native16({0xCE73})},
        {"grey gains alpha", PixelFormat::I8, {200}, PixelFormat::AI88, {200, 255}},
        {"grey alpha to alpha", PixelFormat::AI88, {100, 200}, PixelFormat::A8, {200}},
        {"grey alpha to grey", PixelFormat::AI88, {100, 200}, PixelFormat::I8, {100}},
        {"grey alpha to rgba",
         PixelFormat::AI88,
         {100, 200},
         PixelFormat::RGBA8888,
         {100, 100, 100, 200}},
        {"grey alpha to 4444",
         PixelFormat::AI88,
         {100, 200},
         PixelFormat::RGBA4444,
         native16({0x666C})},
        {"grey alpha to 5551",
         PixelFormat::AI88,
         {100, 200},
         PixelFormat::RGB5A1,
         native16({0x6319})},
    };
    for (const auto& c : cases) {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        const PixelFormat result = Texture2D::convertDataToFormat(
            c.in.data(), static_cast<ssize_t>(c.in.size()), c.from, c.to, &out, &outLen);
        EXPECT_EQ(result, c.to) << c.name;
        // ASSERT ends the loop on a null buffer, since the next lines would read and free it.
        ASSERT_NE(out, nullptr) << c.name;
        EXPECT_NE(out, c.in.data()) << c.name;
        EXPECT_EQ(Bytes(out, out + outLen), c.out) << c.name;
        // The test owns each converted buffer and frees it with std::free before the next case.
        std::free(out);
    }
}

// For pairs with no conversion rule, including same-format, AUTO and compressed targets, the call
// returns the source format and points out at the caller's own input with its length unchanged.
// Nothing is allocated, so nothing is freed here.
TEST(Texture2DConversion, PairsWithoutARuleHandTheInputBack) {
    const struct {
        PixelFormat from;
        PixelFormat to;
    } cases[] = {
        {PixelFormat::I8, PixelFormat::A8},
        {PixelFormat::RGB888, PixelFormat::A8},
        {PixelFormat::RGBA8888, PixelFormat::AUTO},
        {PixelFormat::RGBA8888, PixelFormat::RGBA8888},
        {PixelFormat::RGB565, PixelFormat::RGBA8888},
        {PixelFormat::RGBA8888, PixelFormat::BGRA8888},
        {PixelFormat::AI88, PixelFormat::PVRTC4},
    };
    // Twelve bytes divide evenly into 1-, 2-, 3- and 4-byte pixels, so each source format sees
    // whole pixels.
    const Bytes in = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const auto& c : cases) {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        EXPECT_EQ(Texture2D::convertDataToFormat(in.data(), static_cast<ssize_t>(in.size()), c.from,
                                                 c.to, &out, &outLen),
                  c.from)
            << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
        EXPECT_EQ(out, in.data());
        EXPECT_EQ(outLen, static_cast<ssize_t>(in.size()));
    }
}

// Builds a one-level 4 × 4 image in each format and asks Image::isCompressed. By these rows, PVRTC
// and S3TC formats count as compressed, while ETC, ATC_RGB and NONE do not.
TEST(Texture2DTable, CompressedColumnAnswersForImages) {
    const struct {
        PixelFormat format;
        bool compressed;
    } cases[] = {
        {PixelFormat::RGBA8888, false}, {PixelFormat::A8, false},       {PixelFormat::PVRTC4, true},
        {PixelFormat::PVRTC2A, true},   {PixelFormat::S3TC_DXT5, true}, {PixelFormat::ETC, false},
        {PixelFormat::ATC_RGB, false},  {PixelFormat::NONE, false},
    };
    for (const auto& c : cases) {
        auto* image = new LevelsImage(c.format, 4, 4, {Bytes(8)}, false);
        EXPECT_EQ(image->isCompressed(), c.compressed) << static_cast<int>(c.format);
        // Images are reference counted, so release rather than delete ends each one.
        image->release();
    }
}

// Keeps every texture that newTexture makes in textures, so TearDown can release them after a
// failed ASSERT as well as after a passed test.
class Texture2DTest : public test::TextureFixture {
protected:
    // Releases the tracked textures and empties the list before the base fixture's own teardown
    // runs.
    void TearDown() override {
        for (Texture2D* texture : textures) {
            texture->release();
        }
        textures.clear();
        TextureFixture::TearDown();
    }

    Texture2D* newTexture() {
        textures.push_back(new Texture2D());
        return textures.back();
    }

    std::vector<Texture2D*> textures;
};

// How each uncompressed format stores a colour, and how it reads back drawn into RGBA8888.
struct FormatCase {
    const char* name;
    PixelFormat format;
    // Bytes per texel in the packed upload data, used to size each row and to step to each texel.
    int bytes;
    // Maps one packed texel to the colour that drawing it into RGBA8888 should give.
    std::function<Color4B(const unsigned char*)> expected;
};

// Widens an n-bit channel to 0..255 as value × 255 / (2^n − 1), truncating: 5-bit 31 gives 255,
// and 5-bit 16 gives 4080 / 31 = 131. The 2-unit tolerance in the comparisons absorbs small
// rounding differences.
int expand(unsigned int value, int bits) {
    return static_cast<int>(value * 255 / ((1u << bits) - 1));
}

// Lists each uncompressed format with its texel size and decoder; BGRA8888 joins the list only
// when the GL extension is reported.
std::vector<FormatCase> uncompressedFormats() {
    auto c = [](int r, int g, int b, int a) {
        return Color4B(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b),
                       static_cast<GLubyte>(a));
    };
    std::vector<FormatCase> formats = {
        {"RGBA8888", PixelFormat::RGBA8888, 4,
         [c](const unsigned char* p) { return c(p[0], p[1], p[2], p[3]); }},
        {"RGB888", PixelFormat::RGB888, 3,
         [c](const unsigned char* p) { return c(p[0], p[1], p[2], 255); }},
        {"RGB565", PixelFormat::RGB565, 2,
         [c](const unsigned char* p) {
             const uint16_t v = read16(p);
             // 565 keeps red in bits 11–15, green in bits 5–10 and blue in bits 0–4, and reads
             // back opaque.
             return c(expand(v >> 11, 5), expand((v >> 5) & 63, 6), expand(v & 31, 5), 255);
         }},
        {"A8", PixelFormat::A8, 1, [c](const unsigned char* p) { return c(0, 0, 0, p[0]); }},
        {"I8", PixelFormat::I8, 1,
         [c](const unsigned char* p) { return c(p[0], p[0], p[0], 255); }},
        {"AI88", PixelFormat::AI88, 2,
         [c](const unsigned char* p) { return c(p[0], p[0], p[0], p[1]); }},
        {"RGBA4444", PixelFormat::RGBA4444, 2,
         [c](const unsigned char* p) {
             const uint16_t v = read16(p);
             // 4444 holds red, green, blue and alpha from the top nibble down.
             return c(expand(v >> 12, 4), expand((v >> 8) & 15, 4), expand((v >> 4) & 15, 4),
                      expand(v & 15, 4));
         }},
        {"RGB5A1", PixelFormat::RGB5A1, 2,
         [c](const unsigned char* p) {
             const uint16_t v = read16(p);
             // 5551 puts the three 5-bit colours above a single alpha bit, which reads back as
             // fully opaque or fully clear.
             return c(expand(v >> 11, 5), expand((v >> 6) & 31, 5), expand((v >> 1) & 31, 5),
                      (v & 1) != 0 ? 255 : 0);
         }},
    };
    if (Configuration::getInstance()->hasGlExtension("GL_EXT_texture_format_BGRA8888")) {
        formats.push_back({"BGRA8888", PixelFormat::BGRA8888, 4,
                           [c](const unsigned char* p) { return c(p[2], p[1], p[0], p[3]); }});
    }
    return formats;
}

// Widths 1 to 7 give row lengths such as 3, 5 or 7 bytes that no 4-byte alignment fits, so a wrong
// GL_UNPACK_ALIGNMENT would skew every row after the first.
TEST_F(Texture2DTest, EveryUncompressedFormatReadsBackAtWidthsOneToSeven) {
    constexpr int kHeight = 3;
    for (const FormatCase& format : uncompressedFormats()) {
        for (int width = 1; width <= 7; ++width) {
            // Tightly packed rows: the upload must pick an alignment that fits them.
            Bytes pixels(static_cast<size_t>(width * kHeight * format.bytes));
            for (size_t i = 0; i < pixels.size(); ++i) {
                // Byte values step by 37 modulo 256 and shift with the width, so neighbouring
                // texels and rows differ and a row offset shows up.
                pixels[i] = static_cast<unsigned char>(i * 37 + width * 11 + 5);
            }
            Texture2D* texture = newTexture();
            ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                              format.format, width, kHeight, Size()))
                << format.name << " " << width;
            const host::PixelImage image = drawTexture(texture);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < width; ++x) {
                    const unsigned char* texel =
                        pixels.data() + (static_cast<size_t>(y * width + x) * format.bytes);
                    EXPECT_TRUE(
                        colourNear(texelOf(image, x, y, width, kHeight), format.expected(texel), 2))
                        << format.name << " width " << width << " texel " << x << "," << y;
                }
            }
        }
    }
}

// For a single level, the upload leaves GL_UNPACK_ALIGNMENT at the largest of 8, 4, 2 and 1 that
// divides the row's byte count. RGB888 at width 3 is 9 bytes, giving 1; at width 4 it is 12 bytes,
// giving 4; RGBA8888 at width 2 is 8 bytes, giving 8. The two-level case leaves 1.
TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowBytes) {
    const struct {
        PixelFormat format;
        int width;
        int levels;
        GLint alignment;
    } cases[] = {
        {PixelFormat::RGB888, 3, 1, 1},   {PixelFormat::RGB888, 4, 1, 4},
        {PixelFormat::RGBA8888, 2, 1, 8}, {PixelFormat::I8, 2, 1, 2},
        {PixelFormat::RGB565, 2, 1, 4},   {PixelFormat::RGBA8888, 2, 2, 1},
    };
    for (const auto& c : cases) {
        // 64 bytes cover every level asked for here, and each level points at the same buffer.
        const Bytes pixels(64);
        std::vector<MipmapInfo> levels(static_cast<size_t>(c.levels));
        for (MipmapInfo& level : levels) {
            level.address = const_cast<unsigned char*>(pixels.data());
            level.len = static_cast<int>(pixels.size());
        }
        // Resetting to 2 before each case keeps a value left by the previous case from passing for
        // this one's.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        ASSERT_TRUE(newTexture()->initWithMipmaps(levels.data(), c.levels, c.format, c.width, 2));
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << static_cast<int>(c.format) << " width " << c.width;
    }
}

// Each row should make initWithMipmaps return false. The rows cover no levels, ETC, AUTO, NONE,
// and a level shorter than its pixels (15 < 2 × 2 × 4 = 16). They also cover a zero or negative
// size and a PVRTC level that GL itself rejects.
TEST_F(Texture2DTest, RefusedUploadsGiveFalse) {
    const Bytes pixels(64);
    const Bytes pvrtcBlock(32);
    const struct {
        const char* name;
        const unsigned char* data;
        ssize_t length;
        int count;
        PixelFormat format;
        int width;
        int height;
    } cases[] = {
        {"no level", pixels.data(), 64, 0, PixelFormat::RGBA8888, 2, 2},
        {"format without a row", pixels.data(), 64, 1, PixelFormat::ETC, 4, 4},
        {"auto", pixels.data(), 64, 1, PixelFormat::AUTO, 2, 2},
        {"none", pixels.data(), 64, 1, PixelFormat::NONE, 2, 2},
        {"level shorter than its pixels", pixels.data(), 15, 1, PixelFormat::RGBA8888, 2, 2},
        {"no width", pixels.data(), 64, 1, PixelFormat::RGBA8888, 0, 2},
        {"negative height", pixels.data(), 64, 1, PixelFormat::RGBA8888, 2, -1},
        // This GPU takes no PVRTC: GL refuses the level.
        {"pvrtc", pvrtcBlock.data(), 32, 1, PixelFormat::PVRTC4, 8, 8},
    };
    for (const auto& c : cases) {
        MipmapInfo level;
        level.address = const_cast<unsigned char*>(c.data);
        level.len = static_cast<int>(c.length);
        EXPECT_FALSE(newTexture()->initWithMipmaps(&level, c.count, c.format, c.width, c.height))
            << c.name;
    }
    // After all the refusals the GL error flag must be clear, so even the PVRTC case rejected by
    // GL leaves no pending error for later calls.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A null level array is refused as well.
    EXPECT_FALSE(newTexture()->initWithMipmaps(nullptr, 1, PixelFormat::RGBA8888, 1, 1));
}

// With the listed compression facts narrowed away, a DXT1 upload is refused and getName stays 0,
// so no GL texture was kept.
TEST_F(Texture2DTest, CompressedDataNeedsACompressingGpu) {
    narrowGpuFacts({"compression", "pvrtc", "s3tc", "ATC"});
    Texture2D* texture = newTexture();
    EXPECT_FALSE(
        texture->initWithData(kDxt1RedBlueRows.data(), 8, PixelFormat::S3TC_DXT1, 4, 4, Size()));
    EXPECT_EQ(texture->getName(), 0u);
}

// Decodes the red/blue block on a GPU that takes S3TC; even rows expect red and odd rows blue.
TEST_F(Texture2DTest, Dxt1BlockDrawsItsColours) {
    if (!Configuration::getInstance()->supportsS3TC()) {
        GTEST_SKIP() << "this GPU takes no S3TC textures";
    }
    Texture2D* texture = newTexture();
    ASSERT_TRUE(
        texture->initWithData(kDxt1RedBlueRows.data(), 8, PixelFormat::S3TC_DXT1, 4, 4, Size()));
    const host::PixelImage image = drawTexture(texture);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const Color4B expected = y % 2 == 0 ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255);
            EXPECT_TRUE(colourNear(texelOf(image, x, y, 4, 4), expected, 2)) << x << "," << y;
        }
    }
}

// With the 8-texel limit given to narrowGpuFacts, an 8 × 8 image loads, while 9 on either side is
// refused and leaves no GL name. A null image is refused too.
TEST_F(Texture2DTest, ImageLargerThanTheMaximumTextureSizeGivesFalseAndNoName) {
    narrowGpuFacts({}, 8);
    const struct {
        int width;
        int height;
        bool made;
    } cases[] = {{8, 8, true}, {9, 1, false}, {1, 9, false}};
    for (const auto& c : cases) {
        auto* image = new Image();
        // Four bytes of 200 for each of the width × height pixels.
        const Bytes pixels(static_cast<size_t>(c.width * c.height * 4), 200);
        ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                           c.width, c.height, 8));
        Texture2D* texture = newTexture();
        EXPECT_EQ(texture->initWithImage(image), c.made) << c.width << " x " << c.height;
        EXPECT_EQ(texture->getName() != 0, c.made) << c.width << " x " << c.height;
        image->release();
    }
    EXPECT_FALSE(newTexture()->initWithImage(nullptr));
}

// Only a single-level uncompressed image passes its premultiplied flag on. The mipmapped and DXT1
// cases give false even though their images say true, while the one-level RGBA cases copy the
// image's flag. Of these cases, only the two-level one reports mipmaps.
TEST_F(Texture2DTest, OnlyConvertedImagesPassOnTheirPremultipliedFlag) {
    const bool s3tc = Configuration::getInstance()->supportsS3TC();
    const struct {
        const char* name;
        PixelFormat format;
        int width;
        std::vector<Bytes> levels;
        bool imageFlag;
        bool textureFlag;
        bool mipmaps;
    } cases[] = {
        {"mipmapped", PixelFormat::RGBA8888, 2, {Bytes(16, 9), Bytes(4, 9)}, true, false, true},
        {"compressed", PixelFormat::S3TC_DXT1, 4, {kDxt1RedBlueRows}, true, false, false},
        {"converted, premultiplied", PixelFormat::RGBA8888, 2, {Bytes(16, 9)}, true, true, false},
        {"converted, straight", PixelFormat::RGBA8888, 2, {Bytes(16, 9)}, false, false, false},
    };
    for (const auto& c : cases) {
        // The DXT1 case needs S3TC support and is passed over on GPUs without it.
        if (c.format == PixelFormat::S3TC_DXT1 && !s3tc) {
            continue;
        }
        auto* image = new LevelsImage(c.format, c.width, c.width, c.levels, c.imageFlag);
        Texture2D* texture = newTexture();
        EXPECT_TRUE(texture->initWithImage(image)) << c.name;
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.textureFlag) << c.name;
        EXPECT_EQ(texture->hasMipmaps(), c.mipmaps) << c.name;
        EXPECT_EQ(texture->getPixelFormat(), c.format) << c.name;
        image->release();
    }
}

// Draws a 2 × 1 image of opaque red then half-clear green under each requested format and checks
// the second texel. RGBA4444 keeps 128 >> 4 = 8, which widens to 8 × 255 / 15 = 136; RGB565 drops
// alpha to 255; A8 keeps only the alpha of 128. AUTO and NONE both give RGBA8888 here.
TEST_F(Texture2DTest, ImageIsConvertedToTheRequestedFormat) {
    const Bytes pixels = {255, 0, 0, 255, 0, 255, 0, 128};
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), 8, 2, 1, 8));
    const struct {
        PixelFormat requested;
        PixelFormat made;
        Color4B second;
    } cases[] = {
        {PixelFormat::AUTO, PixelFormat::RGBA8888, Color4B(0, 255, 0, 128)},
        {PixelFormat::NONE, PixelFormat::RGBA8888, Color4B(0, 255, 0, 128)},
        {PixelFormat::RGBA4444, PixelFormat::RGBA4444, Color4B(0, 255, 0, 136)},
        {PixelFormat::RGB565, PixelFormat::RGB565, Color4B(0, 255, 0, 255)},
        {PixelFormat::A8, PixelFormat::A8, Color4B(0, 0, 0, 128)},
    };
    for (const auto& c : cases) {
        Texture2D* texture = newTexture();
        ASSERT_TRUE(texture->initWithImage(image, c.requested));
        EXPECT_EQ(texture->getPixelFormat(), c.made);
        EXPECT_TRUE(colourNear(texelOf(drawTexture(texture), 1, 0, 2, 1), c.second, 1))
            << static_cast<int>(c.requested);
    }
    image->release();
}

// Texture2D remembers its last filter choice and sets GL parameters only when that choice changes.
// minFilter binds through GLStateCache, so the query reads this texture's parameter rather than
// that of whatever texture was bound.
TEST_F(Texture2DTest, FiltersAreSetOnlyWhenTheChoiceChanges) {
    auto minFilter = [](Texture2D* texture) {
        GLStateCache::bindTexture2D(texture->getName());
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    };
    const Bytes pixels(16, 0);
    Texture2D* texture = newTexture();
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PixelFormat::RGBA8888, 2, 2, Size()));
    EXPECT_EQ(minFilter(texture), GL_LINEAR);

    texture->setAliasTexParameters();
    EXPECT_EQ(minFilter(texture), GL_NEAREST);
    // Changed behind the texture's back: a second switch to alias does not set it again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    texture->setAliasTexParameters();
    EXPECT_EQ(minFilter(texture), GL_LINEAR);
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(minFilter(texture), GL_LINEAR);

    // Two RGBA8888 levels, 2 × 2 and 1 × 1, both read from the same zeroed buffer.
    MipmapInfo levels[2] = {{const_cast<unsigned char*>(pixels.data()), 16},
                            {const_cast<unsigned char*>(pixels.data()), 4}};
    Texture2D* mipmapped = newTexture();
    mipmapped->setAliasTexParameters();  // no name yet: only the choice is kept
    ASSERT_TRUE(mipmapped->initWithMipmaps(levels, 2, PixelFormat::RGBA8888, 2, 2));
    // The choice kept before there was a name is applied at upload in its mipmap form, since the
    // texture has two levels: alias gives NEAREST_MIPMAP_NEAREST and anti-alias gives
    // LINEAR_MIPMAP_NEAREST.
    EXPECT_EQ(minFilter(mipmapped), GL_NEAREST_MIPMAP_NEAREST);
    mipmapped->setAntiAliasTexParameters();
    EXPECT_EQ(minFilter(mipmapped), GL_LINEAR_MIPMAP_NEAREST);
}

// A null update is refused. The patch rows are 3 × 3 = 9 bytes, and with the alignment of 8 left
// by the other upload GL would read them 16 bytes apart. So the rows only land right if
// updateWithData sets an alignment that fits the rectangle's own width.
TEST_F(Texture2DTest, UpdateReplacesARectangleWithRowsPackedByItsOwnWidth) {
    EXPECT_FALSE(newTexture()->updateWithData(nullptr, 0, 0, 1, 1));

    const Bytes black(4 * 2 * 3, 0);
    Texture2D* texture = newTexture();
    ASSERT_TRUE(texture->initWithData(black.data(), 24, PixelFormat::RGB888, 4, 2, Size()));
    // An upload with 8-byte rows leaves its alignment behind.
    const Bytes other(16, 0);
    ASSERT_TRUE(newTexture()->initWithData(other.data(), 16, PixelFormat::RGBA8888, 2, 2, Size()));

    // Three pixels a row: 9-byte rows, packed tightly.
    const Bytes patch = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255};
    // Writes the 3 × 2 patch at x 1, y 0, leaving column 0 black in both rows.
    EXPECT_TRUE(texture->updateWithData(patch.data(), 1, 0, 3, 2));
    const host::PixelImage image = drawTexture(texture);
    const Color4B expected[2][4] = {
        {Color4B(0, 0, 0, 255), Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255),
         Color4B(0, 0, 255, 255)},
        {Color4B(0, 0, 0, 255), Color4B(255, 255, 0, 255), Color4B(0, 255, 255, 255),
         Color4B(255, 0, 255, 255)},
    };
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_TRUE(colourNear(texelOf(image, x, y, 4, 2), expected[y][x])) << x << "," << y;
        }
    }
}

// Re-initialising deletes the first GL name and keeps only the new one, and the last release
// deletes that one too. The texture is made directly rather than through newTexture because the
// test checks its name after releasing it.
TEST_F(Texture2DTest, ASecondUploadReplacesTheNameAndTheLastReleaseDeletesIt) {
    const Bytes pixels(16, 0);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PixelFormat::RGBA8888, 2, 2, Size()));
    const GLuint first = texture->getName();
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PixelFormat::RGBA8888, 2, 2, Size()));
    const GLuint second = texture->getName();
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(glIsTexture(second));
    texture->release();
    EXPECT_FALSE(glIsTexture(second));
}

TEST_F(Texture2DTest, DirectorSetsTheDefaultAlphaFormatFromTheConfiguration) {
    // "engine.texture.pixel_format_for_png" is not set, so its default, "rgba8888", applies.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGBA8888);
}

// Reports 0 bits per pixel before any upload and 32 for RGBA8888. The content size is the pixel
// size divided by the content scale: 4 × 2 pixels at scale 2 give 2 × 1, while the pixel width
// stays 4.
TEST_F(Texture2DTest, ReportsItsSizesFormatAndProgram) {
    Texture2D* texture = newTexture();
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 0u);
    const Bytes pixels(4 * 2 * 4, 0);
    ASSERT_TRUE(texture->initWithData(pixels.data(), 32, PixelFormat::RGBA8888, 4, 2, Size()));
    EXPECT_EQ(texture->getDescription(),
              "<Texture2D | Name = " + std::to_string(texture->getName()) +
                  " | Dimensions = 4 x 2 | Coordinates = (1.00, 1.00)>");
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 32u);
    // A new texture's program is the cached position-texture shader.
    EXPECT_EQ(texture->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    Director::getInstance()->setContentScaleFactor(2);
    EXPECT_EQ(texture->getContentSize().width, 2);
    EXPECT_EQ(texture->getContentSize().height, 1);
    EXPECT_EQ(texture->getContentSizeInPixels().width, 4);
}

// Null or empty text and an out-of-range vertical alignment are refused. Text is drawn in the
// default alpha format and marked premultiplied, and at content scale 2 it is more than 1.5 times
// as many pixels high.
TEST_F(Texture2DTest, TextBecomesATextureInTheDefaultAlphaFormat) {
    FontDefinition definition;
    definition.fontSize = 24;
    EXPECT_FALSE(newTexture()->initWithString(nullptr, definition));
    EXPECT_FALSE(newTexture()->initWithString("", definition));
    FontDefinition badAlignment = definition;
    badAlignment.vertAlignment = static_cast<TextVAlignment>(7);
    EXPECT_FALSE(newTexture()->initWithString("Hi", badAlignment));

    Texture2D* text = newTexture();
    ASSERT_TRUE(text->initWithString("Hi", definition));
    EXPECT_EQ(text->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_GT(text->getPixelsWide(), 10);
    EXPECT_GT(text->getPixelsHigh(), 10);
    EXPECT_TRUE(text->hasPremultipliedAlpha());

    // Rasterised at the content scale: twice the pixels at scale 2.
    Director::getInstance()->setContentScaleFactor(2);
    Texture2D* sharp = newTexture();
    ASSERT_TRUE(sharp->initWithString("Hi", definition));
    EXPECT_GT(sharp->getPixelsHigh(), text->getPixelsHigh() * 3 / 2);

    // Changing the process-wide default changes the format of the next text texture.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    Texture2D* small = newTexture();
    ASSERT_TRUE(small->initWithString("Hi", definition));
    EXPECT_EQ(small->getPixelFormat(), PixelFormat::RGBA4444);
    // Restores the default, so later tests in the process start from RGBA8888.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
}

}  // namespace
}  // namespace engine
