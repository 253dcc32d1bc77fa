/*
 * Tests Image end to end. It checks format detection from leading bytes and the decoding of PNG,
 * JPEG, TIFF, WebP, TGA and gzip or CCZ packed data into the expected pixel format and
 * premultiplication. It also checks refusal of cut, corrupt and oversized input, and the single
 * line logged when a load fails. Each test builds its inputs in memory with the ImageEncoders
 * helpers and loads them through an ImageHolder, which owns one Image for the test's scope. The
 * oversized cases patch the headers of small valid files to claim huge sizes, while large
 * single-colour pictures check that any bound against the data still lets highly compressible
 * input through.
 */
#include "engine/image/Image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/io/FileUtils.h"
#include "tests/support/ImageEncoders.h"
#include "tests/support/TempBundle.h"

namespace engine {
namespace {

using test::Bytes;
using Format = Image::Format;
using PixelFormat = Texture2D::PixelFormat;

// One image for one test, released at the end.
class ImageHolder {
public:
    // Each holder creates its own Image and releases it once on destruction. Copying is deleted so
    // no second release can happen.
    ImageHolder() : _image(new Image()) {}
    ~ImageHolder() { _image->release(); }
    ImageHolder(const ImageHolder&) = delete;
    ImageHolder& operator=(const ImageHolder&) = delete;

    Image* operator->() const { return _image; }

    // Passes the vector's bytes and length to initWithImageData and returns its result.
    bool load(const Bytes& bytes) const {
        return _image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()));
    }
    // Copies getDataLen bytes from the decoded buffer, so this assumes a successful load with data
    // present.
    Bytes data() const {
        return Bytes(_image->getData(), _image->getData() + _image->getDataLen());
    }

private:
    Image* _image;
};

// Truncates to length, or pads with zero bytes when length is longer; for example, the two bytes
// FF D8 padded to 8.
Bytes withLength(Bytes bytes, size_t length) {
    bytes.resize(length, 0);
    return bytes;
}

// A noisy picture, so that compressed formats have a body worth cutting.
Bytes noise(size_t count, unsigned int seed) {
    // A linear congruential step keeps bits 16 to 23 of each state, so the same seed always gives
    // the same bytes.
    Bytes bytes(count);
    for (auto& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(seed >> 16);
    }
    return bytes;
}

// Encodes rgba as the rows of a PNG of the given size with an alpha channel.
Bytes rgbaPng(unsigned int width, unsigned int height, const Bytes& rgba) {
    test::PngContents contents;
    contents.width = width;
    contents.height = height;
    contents.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    contents.rows = rgba;
    return test::encodePng(contents);
}

TEST(Image, DetectsFormatsOnlyWhenTheirBytesArePresent) {
    const Bytes pngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes pvr2(52, 0);
    memcpy(pvr2.data() + 44, "PVR!", 4);
    Bytes pvr3(52, 0);
    memcpy(pvr3.data(), "PVR\x03", 4);
    // 8 × 8 image in an 8 × 8 encoding, then one that is 4 wider than its image.
    const Bytes pkm = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 8, 0, 8, 0, 8, 0, 8};
    Bytes pkmTooWide = pkm;
    // Raises the encoded width from 8 to 12, four more than the image.
    pkmTooWide[9] = 12;
    struct Case {
        const char* name;
        Bytes bytes;
        Format expected;
    };
    // Each format is recognised only once the buffer reaches a threshold length. The PNG signature
    // needs one byte past itself (9 bytes), FF D8 needs 5, the TIFF marks need 5, RIFF with WEBP
    // needs 13, and PVR! at offset 44 needs 52.
    const Case cases[] = {
        {"PNG signature alone", pngSignature, Format::UNKNOWN},
        {"PNG signature and one byte", withLength(pngSignature, 9), Format::PNG},
        {"FF D8 in 8 bytes", withLength({0xFF, 0xD8}, 8), Format::JPG},
        {"FF D8 in 4 bytes", withLength({0xFF, 0xD8}, 4), Format::UNKNOWN},
        {"FF D8 in 5 bytes", withLength({0xFF, 0xD8}, 5), Format::JPG},
        {"II* in 4 bytes", {'I', 'I', 0x2A, 0}, Format::UNKNOWN},
        {"II* in 5 bytes", {'I', 'I', 0x2A, 0, 0}, Format::TIFF},
        {"MM* in 5 bytes", {'M', 'M', 0, 0x2A, 0}, Format::TIFF},
        {"RIFF WEBP in 12 bytes",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'},
         Format::UNKNOWN},
        {"RIFF WEBP in 13 bytes",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0},
         Format::WEBP},
        {"PVR! in 52 bytes", pvr2, Format::PVR},
        {"PVR! without the last byte", withLength(pvr2, 51), Format::UNKNOWN},
        {"PVR version 3", pvr3, Format::PVR},
        {"PKM header", pkm, Format::ETC},
        {"PKM header cut", withLength(pkm, 15), Format::UNKNOWN},
        {"PKM encoded 4 wider", pkmTooWide, Format::UNKNOWN},
        {"DDS", {'D', 'D', 'S'}, Format::S3TC},
        {"DD", {'D', 'D'}, Format::UNKNOWN},
        {"KTX at byte 1", {0xAB, 'K', 'T', 'X'}, Format::ATITC},
        {"KTX cut", {0xAB, 'K', 'T'}, Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())),
                  c.expected)
            << c.name;
    }
}

TEST(Image, DecodesPngVariantsIntoTheirPixelFormats) {
    test::PngContents palette;
    palette.width = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    // Entry 0 is (200, 100, 50) with transparency 128. Entry 1 has no transparency entry and stays
    // opaque.
    palette.palette = {200, 100, 50, 10, 20, 30};
    palette.transparency = {128};
    palette.rows = {0, 1};

    test::PngContents grey16;
    grey16.width = 2;
    grey16.bitDepth = 16;
    grey16.colorType = PNG_COLOR_TYPE_GRAY;
    // The decoder is expected to keep the high byte of each 16-bit sample, giving 0x12 and 0xAB.
    grey16.rows = {0x12, 0x34, 0xAB, 0xCD};

    test::PngContents grey1;
    grey1.width = 8;
    grey1.bitDepth = 1;
    grey1.colorType = PNG_COLOR_TYPE_GRAY;
    // 0xA0 is the bits 1010 0000, which expand to 255, 0, 255, 0 and four zeros.
    grey1.rows = {0xA0};

    test::PngContents rgb;
    rgb.colorType = PNG_COLOR_TYPE_RGB;
    rgb.rows = {1, 2, 3};

    test::PngContents greyAlpha;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Grey with alpha stays two bytes a pixel as AI88, with no premultiplying.
    greyAlpha.rows = {7, 9};

    // Opaque, so premultiplying changes nothing and every pixel must come back in place.
    Bytes opaque = noise(3 * 3 * 4, 5);
    for (size_t i = 3; i < opaque.size(); i += 4) {
        opaque[i] = 255;
    }
    test::PngContents interlaced;
    interlaced.width = 3;
    interlaced.height = 3;
    interlaced.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    interlaced.interlaced = true;
    interlaced.rows = opaque;

    struct Case {
        const char* name;
        Bytes png;
        PixelFormat format;
        int width;
        int height;
        Bytes pixels;
        bool premultiplied;
    };
    // In the palette case, 200 × 128 / 255 ≈ 100.4 gives 100, and 100 and 50 likewise give 50 and
    // 25. Only cases that decode to RGBA8888 are premultiplied.
    const Case cases[] = {
        {"palette with transparency",
         test::encodePng(palette),
         PixelFormat::RGBA8888,
         2,
         1,
         {100, 50, 25, 128, 10, 20, 30, 255},
         true},
        {"RGBA",
         rgbaPng(1, 1, {200, 100, 50, 128}),
         PixelFormat::RGBA8888,
         1,
         1,
         {100, 50, 25, 128},
         true},
        {"16-bit grey", test::encodePng(grey16), PixelFormat::I8, 2, 1, {0x12, 0xAB}, false},
        {"1-bit grey",
         test::encodePng(grey1),
         PixelFormat::I8,
         8,
         1,
         {255, 0, 255, 0, 0, 0, 0, 0},
         false},
        {"RGB", test::encodePng(rgb), PixelFormat::RGB888, 1, 1, {1, 2, 3}, false},
        {"grey with alpha", test::encodePng(greyAlpha), PixelFormat::AI88, 1, 1, {7, 9}, false},
        {"interlaced RGBA", test::encodePng(interlaced), PixelFormat::RGBA8888, 3, 3, opaque, true},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(image.load(c.png)) << c.name;
        EXPECT_EQ(image->getFileType(), Format::PNG) << c.name;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        EXPECT_EQ(image->getWidth(), c.width) << c.name;
        EXPECT_EQ(image->getHeight(), c.height) << c.name;
        EXPECT_EQ(image.data(), c.pixels) << c.name;
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied) << c.name;
        // No PNG counts as compressed, whatever its colour type.
        EXPECT_FALSE(image->isCompressed()) << c.name;
    }
}

TEST(Image, DecodesJpegAsGreyOrRgb) {
    struct Case {
        const char* name;
        int components;
        Bytes colour;
        PixelFormat format;
    };
    const Case cases[] = {
        {"grey", 1, {77}, PixelFormat::I8},
        {"colour", 3, {200, 30, 60}, PixelFormat::RGB888},
    };
    for (const Case& c : cases) {
        // A flat 16 × 16 picture keeps JPEG's loss small; each decoded byte may differ by up to 3.
        const unsigned int side = 16;
        Bytes pixels;
        for (unsigned int i = 0; i < side * side; ++i) {
            pixels.insert(pixels.end(), c.colour.begin(), c.colour.end());
        }
        ImageHolder image;
        ASSERT_TRUE(image.load(test::encodeJpeg(side, side, c.components, pixels))) << c.name;
        EXPECT_EQ(image->getFileType(), Format::JPG) << c.name;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        ASSERT_EQ(image->getDataLen(), static_cast<ssize_t>(side * side * c.components)) << c.name;
        EXPECT_FALSE(image->hasPremultipliedAlpha()) << c.name;
        const Bytes decoded = image.data();
        for (size_t i = 0; i < decoded.size(); ++i) {
            ASSERT_NEAR(decoded[i], pixels[i], 3) << c.name << " byte " << i;
        }
    }
}

TEST(Image, DecodesTiffAsPremultipliedRgba) {
    struct Case {
        const char* name;
        int samples;
        Bytes pixels;
        Bytes expected;
    };
    const Case cases[] = {
        {"RGBA", 4, {200, 100, 50, 128, 10, 20, 30, 255}, {100, 50, 25, 128, 10, 20, 30, 255}},
        {"RGB", 3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
    };
    // TIFF always comes out as premultiplied RGBA. RGB gains alpha 255, and 200, 100, 50 at alpha
    // 128 becomes 100, 50, 25 within one.
    for (const Case& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(image.load(test::encodeTiff(2, 1, c.samples, c.pixels))) << c.name;
        EXPECT_EQ(image->getFileType(), Format::TIFF) << c.name;
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888) << c.name;
        EXPECT_TRUE(image->hasPremultipliedAlpha()) << c.name;
        const Bytes decoded = image.data();
        ASSERT_EQ(decoded.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < decoded.size(); ++i) {
            EXPECT_NEAR(decoded[i], c.expected[i], 1) << c.name << " byte " << i;
        }
    }
}

TEST(Image, DecodesLosslessWebpExactly) {
    Bytes rgba = noise(5 * 3 * 4, 11);
    for (size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] |= 1;  // transparent pixels may lose their colour in the encoder
    }
    ImageHolder image;
    ASSERT_TRUE(image.load(test::encodeLosslessWebp(5, 3, rgba)));
    EXPECT_EQ(image->getFileType(), Format::WEBP);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getHeight(), 3);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image.data(), rgba);
}

TEST(Image, PackedPngLoadsLikeTheBareOne) {
    const Bytes png = rgbaPng(4, 4, noise(4 * 4 * 4, 3));
    ImageHolder bare;
    ASSERT_TRUE(bare.load(png));
    const struct {
        const char* name;
        Bytes packed;
    } cases[] = {{"gzip", test::gzipPack(png)}, {"CCZ", test::cczPack(png)}};
    for (const auto& c : cases) {
        // A copy taken before loading shows whether loading modified the packed input.
        const Bytes before = c.packed;
        ImageHolder image;
        ASSERT_TRUE(image.load(c.packed)) << c.name;
        EXPECT_EQ(image->getFileType(), Format::PNG) << c.name;
        EXPECT_EQ(image->getWidth(), 4) << c.name;
        // Unpacking must give exactly the bare PNG's pixels.
        EXPECT_EQ(image.data(), bare.data()) << c.name;
        EXPECT_EQ(c.packed, before) << c.name << ": the caller's bytes were changed";
    }
}

TEST(Image, LoadsTgaByTypeAndDepth) {
    // A1R5G5B5 with alpha, red 31, green 0, blue 1, stored little-endian.
    const Bytes argb1555 = {0x01, 0xFC};
    // Red 31 << 11 is 0xF800, blue 1 << 1 is 2, and the alpha bit is 1, giving 0xF803. Its two
    // bytes are compared in the machine's own order.
    const uint16_t rgba5551 = 0xF803;
    struct Case {
        const char* name;
        Bytes tga;
        PixelFormat format;
        Bytes pixels;
    };
    // Colour pixels are stored B, G, R and come back as R, G, B. The run-length packet 0x81
    // repeats the following pixel twice.
    const Case cases[] = {
        {"32-bit",
         test::makeTga(2, 1, 1, 32, 0, {3, 2, 1, 4}),
         PixelFormat::RGBA8888,
         {1, 2, 3, 4}},
        {"24-bit", test::makeTga(2, 1, 1, 24, 0, {3, 2, 1}), PixelFormat::RGB888, {1, 2, 3}},
        {"24-bit run-length",
         test::makeTga(10, 2, 1, 24, 0, {0x81, 3, 2, 1}),
         PixelFormat::RGB888,
         {1, 2, 3, 1, 2, 3}},
        {"16-bit", test::makeTga(2, 1, 1, 16, 0, argb1555), PixelFormat::RGB5A1,
         Bytes(reinterpret_cast<const unsigned char*>(&rgba5551),
               reinterpret_cast<const unsigned char*>(&rgba5551) + 2)},
        {"8-bit grey", test::makeTga(3, 2, 1, 8, 0, {9, 8}), PixelFormat::I8, {9, 8}},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(image.load(c.tga)) << c.name;
        EXPECT_EQ(image->getFileType(), Format::TGA) << c.name;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        EXPECT_EQ(image.data(), c.pixels) << c.name;
        EXPECT_FALSE(image->hasPremultipliedAlpha()) << c.name;
    }
}

TEST(Image, RefusesBrokenAndOversizedInput) {
    const Bytes png = rgbaPng(8, 8, noise(8 * 8 * 4, 7));
    Bytes pngWide = png;
    // The two PNG headers claim 20000 wide, and 2^31 − 1 on both sides, while keeping the original
    // pixel data.
    test::patchPngSize(&pngWide, 20000, 8);
    Bytes pngHuge = png;
    test::patchPngSize(&pngHuge, 0x7FFFFFFF, 0x7FFFFFFF);

    const Bytes jpeg = test::encodeJpeg(64, 64, 3, noise(64 * 64 * 3, 9));
    Bytes jpegWide = jpeg;
    test::patchJpegSize(&jpegWide, 20000, 64);
    Bytes jpegEmpty = jpeg;
    test::patchJpegSize(&jpegEmpty, 0, 64);

    // The last argument of 1 is kept from the earlier encoding; the strip patch below depends on
    // this layout.
    const Bytes tiff = test::encodeTiff(4, 4, 4, noise(4 * 4 * 4, 2), 1);
    Bytes tiffWide = tiff;
    test::patchTiffTag(&tiffWide, 256, 0, 20000);
    // The first strip reads, the last points past the end of the file.
    Bytes tiffStripGone = tiff;
    test::patchTiffTag(&tiffStripGone, 273, 3, 100000);

    const Bytes webp = test::encodeLosslessWebp(16, 16, noise(16 * 16 * 4, 4));
    const Bytes gzip = test::gzipPack(png);
    const Bytes ccz = test::cczPack(png);

    // PVR! at offset 44 in 64 zero bytes is detected as PVR, yet the load must fail.
    Bytes pvr(64, 0);
    memcpy(pvr.data() + 44, "PVR!", 4);
    const Bytes text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a',
                        'g', 'e', ' ', 'a', 't', ' ', 'a', 'l', 'l', '!'};

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"text", text},
        {"PNG cut in the header", withLength(png, 30)},
        {"PNG cut in the pixels", withLength(png, png.size() - 40)},
        {"PNG without its end chunk", withLength(png, png.size() - 12)},
        {"PNG 20000 wide", pngWide},
        {"PNG of 2^31 - 1 squared", pngHuge},
        {"JPEG cut in the header", withLength(jpeg, 40)},
        {"JPEG cut in the scan", withLength(jpeg, jpeg.size() / 2)},
        {"JPEG 20000 wide", jpegWide},
        {"JPEG 0 wide", jpegEmpty},
        {"TIFF cut", withLength(tiff, tiff.size() / 2)},
        {"TIFF 20000 wide", tiffWide},
        {"TIFF with its last strip past the end", tiffStripGone},
        {"WebP cut", withLength(webp, webp.size() / 2)},
        {"gzip cut", withLength(gzip, gzip.size() / 2)},
        {"CCZ cut", withLength(ccz, ccz.size() / 2)},
        {"PVR container", pvr},
        {"TGA of 8-bit colour", test::makeTga(2, 1, 1, 8, 0, {1})},
        {"TGA of 16-bit grey", test::makeTga(3, 1, 1, 16, 0, {1, 2})},
        {"TGA cut", test::makeTga(2, 2, 2, 24, 0, {1, 2, 3})},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        // Every failed load must also leave no pixel buffer behind.
        EXPECT_FALSE(image.load(c.bytes)) << c.name;
        EXPECT_EQ(image->getData(), nullptr) << c.name;
    }
    ImageHolder image;
    // A null buffer is refused even with a non-zero length.
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));
}

// A PNG with one more chunk just before its end chunk.
Bytes withChunkBeforeEnd(Bytes png, const char* type, const Bytes& data, uint32_t crc) {
    Bytes chunk;
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk.push_back(static_cast<unsigned char>(data.size() >> shift));
    }
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk.push_back(static_cast<unsigned char>(crc >> shift));
    }
    png.insert(png.end() - 12, chunk.begin(), chunk.end());
    return png;
}

TEST(Image, DecodingLibrariesSpeakOnlyInTheLineThatNamesTheImage) {
    const Bytes png = rgbaPng(8, 8, noise(8 * 8 * 4, 7));
    // The first data chunk's checksum broken: an error for a critical chunk.
    Bytes pngBadCrc = png;
    const auto idat = std::search(pngBadCrc.begin(), pngBadCrc.end(), "IDAT", "IDAT" + 4);
    ASSERT_NE(idat, pngBadCrc.end());
    // The chunk length is the four big-endian bytes before the type.
    const size_t idatLength = (size_t{idat[-4]} << 24) | (size_t{idat[-3]} << 16) |
                              (size_t{idat[-2]} << 8) | size_t{idat[-1]};
    // The CRC starts 4 + length bytes past the type's first byte; its first byte is inverted.
    pngBadCrc[static_cast<size_t>(idat - pngBadCrc.begin()) + 4 + idatLength] ^= 0xFF;
    Bytes pngHuge = png;
    test::patchPngSize(&pngHuge, 0x7FFFFFFF, 0x7FFFFFFF);
    const Bytes tiff = test::encodeTiff(4, 4, 4, noise(4 * 4 * 4, 2), 1);
    const Bytes jpeg = test::encodeJpeg(64, 64, 3, noise(64 * 64 * 3, 9));

    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
        // The start of the one line, and what the library said, found in it.
        const char* line;
        const char* libraryWords;
    };
    const Case cases[] = {
        {"PNG cut in the pixels", withLength(png, png.size() - 40), false,
         "Image: cannot load PNG image from memory: corrupt or truncated data (",
         "pngReaderCallback failed"},
        {"PNG with a broken data checksum", pngBadCrc, false,
         "Image: cannot load PNG image from memory: corrupt or truncated data (", "CRC error"},
        // An ancillary chunk with a broken checksum is passed over with a warning.
        {"PNG with a broken text chunk", withChunkBeforeEnd(png, "tEXt", {'a', 0, 'b'}, 0), true,
         "Image: PNG image from memory loaded with warnings: ", "CRC error"},
        {"PNG of 2^31 - 1 squared", pngHuge, false,
         "Image: cannot load PNG image from memory: corrupt or truncated data (",
         "Image width exceeds user limit in IHDR"},
        {"TIFF cut", withLength(tiff, tiff.size() / 2), false,
         "Image: cannot load TIFF image from memory: cannot open (", "Can not read TIFF directory"},
        {"JPEG cut in the header", withLength(jpeg, 40), false,
         "Image: cannot load JPEG image from memory: ", "Premature end of JPEG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageHolder image;
        // Both streams are captured. Nothing may reach stderr, and stdout must hold exactly one
        // line that starts with the case's prefix and contains the library's words.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(image.load(c.bytes), c.loads);
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // rfind with position 0 is a starts-with test: it returns 0 only when the log begins with
        // the prefix.
        EXPECT_EQ(logged.rfind(c.line, 0), 0u) << logged;
        EXPECT_NE(logged.find(c.libraryWords), std::string::npos) << logged;
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    }
}

TEST(Image, JpegFailsAtItsFirstCorruptDataWarning) {
    // The scan stops halfway, yet the file still ends in its end marker: the decoder would warn
    // "premature end of data segment" and fill the rest with grey.
    const Bytes whole = test::encodeJpeg(64, 64, 3, noise(64 * 64 * 3, 5));
    Bytes cutScan = withLength(whole, whole.size() / 2);
    cutScan.push_back(0xFF);
    cutScan.push_back(0xD9);

    // Small files whose frame headers claim 16384 x 16384: baseline and progressive.
    const Bytes small = test::encodeJpeg(16, 16, 3, noise(16 * 16 * 3, 6));
    Bytes hugeBaseline = small;
    test::patchJpegSize(&hugeBaseline, 16384, 16384);
    Bytes hugeProgressive = test::encodeJpeg(16, 16, 3, noise(16 * 16 * 3, 6), true);
    test::patchJpegSize(&hugeProgressive, 16384, 16384);
    // Both files stay under 2048 bytes while claiming 16384 × 16384 pixels.
    ASSERT_LT(hugeBaseline.size(), 2048u);
    ASSERT_LT(hugeProgressive.size(), 2048u);

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"scan cut before the end marker", cutScan},
        {"baseline header claiming 16384 square", hugeBaseline},
        {"progressive header claiming 16384 square", hugeProgressive},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(image.load(c.bytes)) << c.name;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        // One line says why.
        EXPECT_EQ(printed.rfind("Image: cannot load JPEG image from memory: ", 0), 0u) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    }

    // The same progressive file, unpatched, still loads, so the refusals above come from the size
    // claim rather than from progressive coding.
    ImageHolder progressive;
    ASSERT_TRUE(progressive.load(test::encodeJpeg(16, 16, 3, noise(16 * 16 * 3, 6), true)));
    EXPECT_EQ(progressive->getWidth(), 16);
}

// Loads bytes that must fail, and returns what was logged (one line is expected).
std::string failedLoadLog(const Bytes& bytes, const char* name) {
    ImageHolder image;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image.load(bytes)) << name;
    const std::string printed = testing::internal::GetCapturedStdout();
    // A failed load must leave no pixel buffer.
    EXPECT_EQ(image->getData(), nullptr) << name;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << name << ": " << printed;
    return printed;
}

TEST(Image, RefusesHeadersClaimingMoreThanTheirDataCanHold) {
    // Small valid files whose headers are made to claim 16384 x 16384: the data that follows
    // cannot hold such a picture, so it is refused before anything of its size is allocated.
    const uint32_t huge = 16384;
    Bytes pngNoise = rgbaPng(8, 8, noise(8 * 8 * 4, 12));
    test::patchPngSize(&pngNoise, huge, huge);
    // Noise keeps the first PNG's data near its raw size, while the one-colour PNG compresses far
    // smaller; both must be refused.
    Bytes pngFlat = rgbaPng(64, 64, Bytes(64 * 64 * 4, 255));
    test::patchPngSize(&pngFlat, huge, huge);
    // One bit a pixel: the smallest rows a PNG can claim.
    test::PngContents bilevel;
    bilevel.width = 64;
    bilevel.height = 64;
    bilevel.bitDepth = 1;
    bilevel.interlaced = true;
    // At one bit a pixel, each 64-pixel row takes 8 bytes.
    bilevel.rows.assign(8 * 64, 0);
    Bytes pngBilevel = test::encodePng(bilevel);
    test::patchPngSize(&pngBilevel, huge, huge);

    // TIFFs of one strip, or of 2 x 2 tiles made as large as they may be, in each kind of
    // compression.
    auto hugeTiff = [huge](Bytes tiff, bool tiled) {
        test::patchTiffTag(&tiff, TIFFTAG_IMAGEWIDTH, 0, huge);
        test::patchTiffTag(&tiff, TIFFTAG_IMAGELENGTH, 0, huge);
        if (tiled) {
            test::patchTiffTag(&tiff, TIFFTAG_TILEWIDTH, 0, huge / 2);
            test::patchTiffTag(&tiff, TIFFTAG_TILELENGTH, 0, huge / 2);
        } else {
            test::patchTiffTag(&tiff, TIFFTAG_ROWSPERSTRIP, 0, huge);
        }
        return tiff;
    };
    const Bytes flat16(16 * 16 * 4, 255);
    // Encodes flat white at 16 × 16 in the given compression as a single strip, then patches it to
    // the huge size.
    auto flatTiff = [&](uint16_t compression) {
        return hugeTiff(test::encodeTiff(16, 16, 4, flat16, 0, compression), false);
    };

    Bytes webpLossy = test::encodeLossyWebp(16, 16, noise(16 * 16 * 3, 15));
    // The lossy file is patched to 16383 on each side and the lossless ones to 16384.
    test::patchWebpSize(&webpLossy, 16383, 16383);
    Bytes webpLossless = test::encodeLosslessWebp(16, 16, noise(16 * 16 * 4, 16));
    test::patchWebpSize(&webpLossless, huge, huge);
    // Its codes for one colour take no bits: this one is a valid picture of that size.
    Bytes webpLosslessFlat = test::encodeLosslessWebp(16, 16, Bytes(16 * 16 * 4, 255));
    test::patchWebpSize(&webpLosslessFlat, huge, huge);

    const char* const tooLittle = "too little data for the image size";
    struct Case {
        const char* name;
        Bytes bytes;
        const char* format;
        const char* reason;
    };
    const Case cases[] = {
        {"PNG of noise", pngNoise, "PNG", tooLittle},
        {"PNG of one colour", pngFlat, "PNG", tooLittle},
        {"interlaced 1-bit PNG", pngBilevel, "PNG", tooLittle},
        {"uncompressed TIFF", hugeTiff(test::encodeTiff(4, 4, 4, noise(4 * 4 * 4, 13)), false),
         "TIFF", tooLittle},
        {"PackBits TIFF", flatTiff(COMPRESSION_PACKBITS), "TIFF", tooLittle},
        {"LZW TIFF", flatTiff(COMPRESSION_LZW), "TIFF", tooLittle},
        {"deflate TIFF", flatTiff(COMPRESSION_ADOBE_DEFLATE), "TIFF", tooLittle},
        {"JPEG TIFF",
         hugeTiff(test::encodeTiff(16, 16, 3, noise(16 * 16 * 3, 14), 0, COMPRESSION_JPEG), false),
         "TIFF", tooLittle},
        {"fax TIFF",
         hugeTiff(test::encodeBilevelTiff(64, 64, Bytes(8 * 64, 0), COMPRESSION_CCITTFAX4), false),
         "TIFF", tooLittle},
        {"tiled deflate TIFF",
         hugeTiff(
             test::encodeTiff(32, 32, 4, Bytes(32 * 32 * 4, 255), 0, COMPRESSION_ADOBE_DEFLATE, 16),
             true),
         "TIFF", tooLittle},
        {"lossy WebP", webpLossy, "WebP", tooLittle},
        {"lossless WebP", webpLossless, "WebP", tooLittle},
        {"lossless WebP of one colour", webpLosslessFlat, "WebP", tooLittle},
    };
    for (const Case& c : cases) {
        // Each input stays below 2048 bytes while claiming 16384 × 16384 pixels.
        ASSERT_LT(c.bytes.size(), 2048u) << c.name;
        const std::string printed = failedLoadLog(c.bytes, c.name);
        // The decoding library's words, when it said anything, follow on the same line.
        EXPECT_EQ(printed.rfind(std::string("Image: cannot load ") + c.format +
                                    " image from memory: " + c.reason,
                                0),
                  0u)
            << c.name << ": " << printed;
    }
}

TEST(Image, DecodesLargePicturesOfOneColourInEveryFormat) {
    // The most compressible pictures there are: whatever bounds the picture against its data
    // must let them through.
    const unsigned int side = 4096;
    // 4096 × 4096 × 4 = 67108864 bytes of white, which every decoded picture must match exactly.
    const Bytes white(size_t{side} * side * 4, 255);
    struct Case {
        const char* name;
        Bytes bytes;
        Format format;
    };
    // The JPEG TIFF and lossy WebP take RGB input, yet their decoded RGBA is compared against
    // white with alpha 255.
    const Bytes whiteRgb(size_t{side} * side * 3, 255);
    const Case cases[] = {
        {"PNG", rgbaPng(side, side, white), Format::PNG},
        {"PackBits TIFF", test::encodeTiff(side, side, 4, white, 0, COMPRESSION_PACKBITS),
         Format::TIFF},
        {"LZW TIFF", test::encodeTiff(side, side, 4, white, 0, COMPRESSION_LZW), Format::TIFF},
        {"deflate TIFF", test::encodeTiff(side, side, 4, white, 0, COMPRESSION_ADOBE_DEFLATE),
         Format::TIFF},
        {"tiled deflate TIFF",
         test::encodeTiff(side, side, 4, white, 0, COMPRESSION_ADOBE_DEFLATE, 256), Format::TIFF},
        {"JPEG TIFF", test::encodeTiff(side, side, 3, whiteRgb, 0, COMPRESSION_JPEG), Format::TIFF},
        {"fax TIFF",
         test::encodeBilevelTiff(side, side, Bytes(size_t{side} / 8 * side, 0),
                                 COMPRESSION_CCITTFAX4),
         Format::TIFF},
        {"lossy WebP", test::encodeLossyWebp(side, side, whiteRgb), Format::WEBP},
        {"lossless WebP", test::encodeLosslessWebp(side, side, white), Format::WEBP},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(image.load(c.bytes)) << c.name << " of " << c.bytes.size() << " bytes";
        EXPECT_EQ(image->getFileType(), c.format) << c.name;
        ASSERT_EQ(image->getWidth(), static_cast<int>(side)) << c.name;
        ASSERT_EQ(image->getHeight(), static_cast<int>(side)) << c.name;
        ASSERT_EQ(image->getDataLen(), static_cast<ssize_t>(white.size())) << c.name;
        EXPECT_EQ(memcmp(image->getData(), white.data(), white.size()), 0) << c.name;
    }
}

// The file with `count` zero bytes more at the end of its one image chunk, which the decoder
// passes over.
Bytes withPaddedWebpChunk(Bytes webp, size_t count) {
    // The zero bytes go at the end of the file, and the image chunk is the file's last, so they
    // fall inside it once both sizes grow.
    webp.resize(webp.size() + count, 0);
    // Reads the little-endian 32-bit value at the offset, adds count, and writes it back in the
    // same byte order.
    auto add = [&webp, count](size_t at) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<uint32_t>(webp[at + i]) << (8 * i);
        }
        value += static_cast<uint32_t>(count);
        for (int i = 0; i < 4; ++i) {
            webp[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    add(4);   // the RIFF size
    add(16);  // the image chunk's size
    return webp;
}

TEST(Image, LosslessWebpLargerThanItsDataCanHoldIsDecodedUpTo4096Square) {
    // Codes for one colour take no bits, so a few dozen bytes are a valid lossless picture of
    // any size: beyond 4096 x 4096 its data must be as long as a PNG of it would be.
    const Bytes flat = test::encodeLosslessWebp(16, 16, Bytes(16 * 16 * 4, 255));
    auto patched = [&flat](uint32_t width, uint32_t height) {
        Bytes webp = flat;
        test::patchWebpSize(&webp, width, height);
        return webp;
    };
    // Deflate makes at most 1032 bytes of each byte.
    const size_t pngBound = size_t{4096} * 4097 * 4 / 1032;
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t width;
        uint32_t height;
        bool loads;
    };
    // 4096 square loads from a few dozen bytes. One row more is refused until the chunk is padded
    // to the PNG bound.
    const Case cases[] = {
        {"4096 square", patched(4096, 4096), 4096, 4096, true},
        {"one row more", patched(4096, 4097), 4096, 4097, false},
        {"one row more, with the data of a PNG", withPaddedWebpChunk(patched(4096, 4097), pngBound),
         4096, 4097, true},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        ASSERT_EQ(image.load(c.bytes), c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(image->getWidth(), static_cast<int>(c.width)) << c.name;
            EXPECT_EQ(image->getHeight(), static_cast<int>(c.height)) << c.name;
            // The last pixel, at the far end of the claimed size, must be white like the rest.
            const unsigned char* last = image->getData() + image->getDataLen() - 4;
            EXPECT_EQ(Bytes(last, last + 4), Bytes(4, 255)) << c.name;
        } else {
            EXPECT_EQ(image->getData(), nullptr) << c.name;
        }
    }
}

TEST(Image, RawDataIsCopiedOnlyWhenItHoldsEveryPixel) {
    const Bytes pixels = noise(2 * 3 * 4, 1);
    struct Case {
        const char* name;
        ssize_t length;
        int width;
        int height;
        bool loads;
    };
    // 24 = 2 × 3 × 4 bytes, and 23 is one short. The last case claims sides whose product cannot
    // fit in an int.
    const Case cases[] = {
        {"exact", 24, 2, 3, true},
        {"one byte short", 23, 2, 3, false},
        {"no width", 24, 0, 3, false},
        {"negative height", 24, 2, -3, false},
        {"sides whose product overflows", 24, 0x7FFFFFFF, 0x7FFFFFFF, false},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        EXPECT_EQ(image->initWithRawData(pixels.data(), c.length, c.width, c.height, 8, true),
                  c.loads)
            << c.name;
        // A successful raw load must copy the bytes unchanged and report RGBA8888 with
        // premultiplied alpha.
        if (c.loads) {
            EXPECT_EQ(image.data(), pixels) << c.name;
            EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888) << c.name;
            EXPECT_TRUE(image->hasPremultipliedAlpha()) << c.name;
        } else {
            EXPECT_EQ(image->getData(), nullptr) << c.name;
        }
    }
}

TEST(Image, LoadsFilesByNameAndByFullPath) {
    TempBundle bundle;
    const Bytes png = rgbaPng(2, 2, noise(16, 8));
    bundle.writeFile("Images/pic.png", std::string(png.begin(), png.end()));
    // The search path lets initWithImageFile find pic.png by name alone and report its full path
    // in the bundle.
    FileUtils::getInstance()->addSearchPath("Images");

    ImageHolder byName;
    ASSERT_TRUE(byName->initWithImageFile("pic.png"));
    EXPECT_EQ(byName->getFilePath(), bundle.path("Images/pic.png"));
    EXPECT_EQ(byName->getWidth(), 2);

    ImageHolder byPath;
    // The thread-safe variant takes the full path and must decode the same pixels.
    ASSERT_TRUE(byPath->initWithImageFileThreadSafe(bundle.path("Images/pic.png")));
    EXPECT_EQ(byPath.data(), byName.data());

    ImageHolder missing;
    // A name found on no search path and a full path to an absent file both fail.
    EXPECT_FALSE(missing->initWithImageFile("missing.png"));
    ImageHolder missingPath;
    EXPECT_FALSE(missingPath->initWithImageFileThreadSafe(bundle.path("missing.png")));
}

}  // namespace
}  // namespace engine
