/*
 * Builds image and texture files in memory for image-loading tests. The encoders drive libpng,
 * libjpeg, libtiff, libwebp and zlib. Hand-built writers lay out TGA, PVR, PKM, DDS and KTX
 * headers in front of payloads the caller gives. Block helpers pack ETC1, colour and PVRTC blocks,
 * and the patch functions overwrite size fields in files that are already encoded. Every result is
 * a Bytes vector; little-endian fields go through putLE32, which grows the buffer as needed, and
 * big-endian ones through putBigEndian32.
 */
#include "tests/support/ImageEncoders.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>
#include <tiffio.h>
#include <webp/encode.h>

#include "tests/support/TempBundle.h"

namespace engine {
namespace test {

namespace {

// This is libpng's write callback: the io pointer is the Bytes that encodePng registered, and each
// piece of output is appended to it.
void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Most significant byte first: 0x01020304 becomes 01 02 03 04.
void putBigEndian32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    }
}

void appendBytes(Bytes* out, const unsigned char* data, std::size_t length) {
    const std::size_t at = out->size();
    out->resize(at + length);
    // The length check keeps memcpy from being passed a null pointer, which an empty block's
    // data() may be, even for zero bytes.
    if (length > 0) {
        std::memcpy(out->data() + at, data, length);
    }
}

}  // namespace

Bytes encodePng(const PngContents& contents) {
    Bytes out;
    // The row length comes from the buffer, not from width and bit depth: 4 rows in 64 bytes give
    // 16 bytes a row.
    const size_t rowBytes = contents.rows.size() / contents.height;
    std::vector<png_bytep> rows(contents.height);
    for (unsigned int i = 0; i < contents.height; ++i) {
        rows[i] = const_cast<png_bytep>(contents.rows.data() + i * rowBytes);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here; the structs are freed, and an empty result
    // stands for the failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    png_set_IHDR(png, info, contents.width, contents.height, contents.bitDepth, contents.colorType,
                 contents.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!contents.palette.empty()) {
        // The palette is packed as RGB triples, so its entry count is its size divided by 3.
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(contents.palette.data()),
                     static_cast<int>(contents.palette.size() / 3));
    }
    // Transparency entries are passed as given, with no single transparent colour (the last
    // argument is null).
    if (!contents.transparency.empty()) {
        png_set_tRNS(png, info, contents.transparency.data(),
                     static_cast<int>(contents.transparency.size()), nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void writeWhitePng(const TempBundle& bundle, const std::string& name, unsigned int width,
                   unsigned int height) {
    PngContents png;
    png.width = width;
    png.height = height;
    png.colorType = 6;
    // Four bytes per pixel, all 255, give an opaque white image.
    png.rows.assign(static_cast<size_t>(width) * height * 4, 255);
    const Bytes bytes = encodePng(png);
    bundle.writeFile(name, std::string(bytes.begin(), bytes.end()));
}

Bytes encodeJpeg(unsigned int width, unsigned int height, int components, const Bytes& pixels,
                 bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets its size; the bytes are copied out and the
    // buffer is freed with free once compression ends.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    // One component is read as grey; any other count is read as RGB.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * components;
    // next_scanline advances with each written row, so each pass hands over the row at that index:
    // row y starts at y × width × components.
    while (cinfo.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

namespace {

// Writes a little-endian TIFF through the library: `describe` sets its fields, `write` its strips
// or tiles; the file's bytes come back.
template <typename Describe, typename Write>
Bytes writeTiff(Describe describe, Write write) {
    // libtiff writes to a named file, so the bytes go through a unique temporary file that is read
    // back and then unlinked.
    std::string path = processTemporaryFolder() + "/image-test-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        return Bytes();
    }
    // Only the name is needed here; the descriptor is closed before TIFFOpen opens the file again
    // in write mode with little-endian byte order.
    close(fd);
    TIFF* tiff = TIFFOpen(path.c_str(), "wl");
    describe(tiff);
    write(tiff);
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path.c_str());
    return out;
}

}  // namespace

Bytes encodeTiff(unsigned int width, unsigned int height, int samples, const Bytes& pixels,
                 unsigned int rowsPerStrip, uint16_t compression, unsigned int tileSide) {
    // Zero rows per strip means the whole image is one strip.
    if (rowsPerStrip == 0) {
        rowsPerStrip = height;
    }
    auto describe = [&](TIFF* tiff) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        if (tileSide != 0) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tileSide);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, tileSide);
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        }
        // A fourth sample is marked as unassociated alpha, so readers take the pixels as straight
        // RGBA.
        if (samples == 4) {
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
    };
    const size_t pixelBytes = static_cast<size_t>(samples);
    auto writeStrips = [&](TIFF* tiff) {
        // The pixels are cut into strips of rowsPerStrip rows, and the last one may be shorter:
        // width 4, 3 samples, 2 rows a strip and 5 rows make 60 bytes, in strips of 24, 24 and 12.
        const size_t stripBytes = size_t{width} * pixelBytes * rowsPerStrip;
        for (size_t offset = 0, strip = 0; offset < pixels.size(); offset += stripBytes, ++strip) {
            const size_t length = std::min(stripBytes, pixels.size() - offset);
            TIFFWriteEncodedStrip(tiff, static_cast<uint32_t>(strip),
                                  const_cast<unsigned char*>(pixels.data() + offset),
                                  static_cast<tmsize_t>(length));
        }
    };
    // Tiles are whole squares; the parts past the picture's edges are left black.
    auto writeTiles = [&](TIFF* tiff) {
        Bytes tile(size_t{tileSide} * tileSide * pixelBytes);
        for (unsigned int y = 0; y < height; y += tileSide) {
            for (unsigned int x = 0; x < width; x += tileSide) {
                std::fill(tile.begin(), tile.end(), 0);
                for (unsigned int row = 0; row < tileSide && y + row < height; ++row) {
                    // Columns are clipped at the right edge: width 5 with tiles of 4 copies 4
                    // columns into the first tile and 1 into the second.
                    const size_t columns = std::min(tileSide, width - x);
                    const auto from =
                        pixels.begin() +
                        static_cast<std::ptrdiff_t>(((size_t{y} + row) * width + x) * pixelBytes);
                    std::copy(
                        from, from + static_cast<std::ptrdiff_t>(columns * pixelBytes),
                        tile.begin() + static_cast<std::ptrdiff_t>(row * tileSide * pixelBytes));
                }
                // TIFFComputeTile turns the tile's top-left pixel into the index under which the
                // library stores that tile.
                TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, x, y, 0, 0), tile.data(),
                                     static_cast<tmsize_t>(tile.size()));
            }
        }
    };
    // A nonzero tile side selects tiles; otherwise the strip layout is used.
    if (tileSide != 0) {
        return writeTiff(describe, writeTiles);
    }
    return writeTiff(describe, writeStrips);
}

Bytes encodeBilevelTiff(unsigned int width, unsigned int height, const Bytes& packedRows,
                        uint16_t compression) {
    auto describe = [&](TIFF* tiff) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        // Rows are packed at 1 bit a pixel and the whole image is one strip; with min-is-white
        // photometry, a 0 bit reads as white.
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    };
    auto write = [&](TIFF* tiff) {
        TIFFWriteEncodedStrip(tiff, 0, const_cast<unsigned char*>(packedRows.data()),
                              static_cast<tmsize_t>(packedRows.size()));
    };
    return writeTiff(describe, write);
}

// The stride is 4 bytes a pixel for the RGBA input; libwebp allocates the output, which is copied
// and then released with WebPFree.
Bytes encodeLosslessWebp(unsigned int width, unsigned int height, const Bytes& rgba) {
    uint8_t* output = nullptr;
    const size_t size =
        WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                               static_cast<int>(width * 4), &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes encodeLossyWebp(unsigned int width, unsigned int height, const Bytes& rgb) {
    uint8_t* output = nullptr;
    // Quality 90 on libwebp's 0 to 100 scale, with 3 bytes a pixel.
    const size_t size = WebPEncodeRGB(rgb.data(), static_cast<int>(width), static_cast<int>(height),
                                      static_cast<int>(width * 3), 90, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes gzipPack(const Bytes& data) {
    z_stream stream{};
    // Window bits of 15 + 16 ask zlib for a gzip header and trailer instead of the zlib wrapper;
    // deflateBound sizes the output so that one Z_FINISH call completes, and total_out trims the
    // result.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes cczPack(const Bytes& data) {
    uLongf packedLength = compressBound(data.size());
    Bytes packed(packedLength);
    // compress2 overwrites packedLength with the number of bytes it actually produced, and only
    // those are copied after the 16-byte header.
    compress2(packed.data(), &packedLength, data.data(), data.size(), Z_BEST_COMPRESSION);
    // Signature, type 0, version 2, 4 reserved bytes, unpacked length: all big-endian.
    // One buffer of the whole size, filled in place: growing a 16-byte vector trips a false
    // out-of-bounds warning of the optimising compiler.
    Bytes out(16 + packedLength, 0);
    const unsigned char header[] = {'C', 'C', 'Z', '!', 0, 0, 0, 2};
    std::copy(std::begin(header), std::end(header), out.begin());
    putBigEndian32(out.data() + 12, static_cast<uint32_t>(data.size()));
    std::copy(packed.begin(), packed.begin() + packedLength, out.begin() + 16);
    return out;
}

Bytes makeTga(unsigned char type, uint16_t width, uint16_t height, unsigned char depth,
              unsigned char descriptor, const Bytes& payload) {
    // An 18-byte header with no image ID and no colour map: only the image type, the little-endian
    // width and height, the pixel depth and the descriptor are set, then the payload follows.
    Bytes out(18 + payload.size(), 0);
    out[2] = type;
    out[12] = static_cast<unsigned char>(width);
    out[13] = static_cast<unsigned char>(width >> 8);
    out[14] = static_cast<unsigned char>(height);
    out[15] = static_cast<unsigned char>(height >> 8);
    out[16] = depth;
    out[17] = descriptor;
    std::copy(payload.begin(), payload.end(), out.begin() + 18);
    return out;
}

void putLE32(Bytes* bytes, size_t offset, uint32_t value) {
    // Writing past the end first grows the buffer with zeros: offset 4 on an empty buffer gives 8
    // bytes, the first 4 of them zero.
    if (bytes->size() < offset + 4) {
        bytes->resize(offset + 4, 0);
    }
    for (int i = 0; i < 4; ++i) {
        (*bytes)[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

Bytes repeatBlock(const Bytes& block, size_t times) {
    Bytes out;
    // Zero times, or an empty block, gives an empty result.
    for (size_t i = 0; i < times; ++i) {
        appendBytes(&out, block.data(), block.size());
    }
    return out;
}

Bytes joinBlocks(const std::vector<Bytes>& blocks) {
    Bytes out;
    for (const Bytes& block : blocks) {
        appendBytes(&out, block.data(), block.size());
    }
    return out;
}

namespace {

// The common tail of both ETC1 modes: the tables, the mode and flip bits and the pixel indices
// (their high bits in the upper half, pixels counted down the columns).
Bytes etc1Block(uint32_t colourBits, bool differential, int table1, int table2, bool flip,
                const int indices[16]) {
    // The high word keeps the caller's colour bits and adds table1 in bits 7–5, table2 in bits
    // 4–2, the differential flag in bit 1 and flip in bit 0.
    uint32_t high = colourBits | (static_cast<uint32_t>(table1 & 7) << 5) |
                    (static_cast<uint32_t>(table2 & 7) << 2) | (differential ? 2u : 0u) |
                    (flip ? 1u : 0u);
    uint32_t low = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int index = indices[y * 4 + x];
            // Pixels are numbered down the columns: x 1, y 2 is bit 6, so index 3 there sets bits
            // 22 and 6 of the low word.
            const int bit = x * 4 + y;
            low |= static_cast<uint32_t>((index >> 1) & 1) << (16 + bit);
            low |= static_cast<uint32_t>(index & 1) << bit;
        }
    }
    Bytes block(8);
    // Both words are stored most significant byte first.
    putBigEndian32(block.data(), high);
    putBigEndian32(block.data() + 4, low);
    return block;
}

}  // namespace

Bytes etc1IndividualBlock(const int base1[3], const int base2[3], int table1, int table2, bool flip,
                          const int indices[16]) {
    uint32_t bits = 0;
    // Each channel takes one byte of the high word, red at the top: base1's 4 bits fill its upper
    // half and base2's its lower, so red 0xA and 0x5 give 0xA5 in bits 31–24.
    for (int c = 0; c < 3; ++c) {
        const int shift = 24 - 8 * c;
        bits |= static_cast<uint32_t>(base1[c] & 0xF) << (shift + 4);
        bits |= static_cast<uint32_t>(base2[c] & 0xF) << shift;
    }
    return etc1Block(bits, false, table1, table2, flip, indices);
}

Bytes etc1DifferentialBlock(const int base[3], const int delta[3], int table1, int table2,
                            bool flip, const int indices[16]) {
    uint32_t bits = 0;
    for (int c = 0; c < 3; ++c) {
        const int shift = 24 - 8 * c;
        // Each channel's byte holds a 5-bit base above a 3-bit delta; masking with 7 turns a
        // negative delta into its 3-bit two's complement, so -1 becomes 7.
        bits |= static_cast<uint32_t>(base[c] & 0x1F) << (shift + 3);
        bits |= static_cast<uint32_t>(delta[c] & 7) << shift;
    }
    return etc1Block(bits, true, table1, table2, flip, indices);
}

// The two 16-bit colours come first, then the 32-bit index word, all little-endian, making an
// 8-byte block.
Bytes colourBlock(uint16_t colour0, uint16_t colour1, uint32_t indices) {
    Bytes block(8, 0);
    block[0] = static_cast<unsigned char>(colour0);
    block[1] = static_cast<unsigned char>(colour0 >> 8);
    block[2] = static_cast<unsigned char>(colour1);
    block[3] = static_cast<unsigned char>(colour1 >> 8);
    putLE32(&block, 4, indices);
    return block;
}

// Eight bytes: the modulation word, then the colour word, both little-endian.
Bytes pvrtcWord(uint32_t modulation, uint32_t colours) {
    Bytes word;
    putLE32(&word, 0, modulation);
    putLE32(&word, 4, colours);
    return word;
}

Bytes makePvr2(uint32_t width, uint32_t height, uint32_t pixelType, const Bytes& levels,
               int64_t dataLength) {
    // A fixed 52-byte header, zero wherever it is not set, with the level data appended after it.
    Bytes out(52, 0);
    putLE32(&out, 0, 52);
    putLE32(&out, 4, height);
    putLE32(&out, 8, width);
    putLE32(&out, 16, pixelType);
    putLE32(
        &out, 20,
        dataLength < 0 ? static_cast<uint32_t>(levels.size()) : static_cast<uint32_t>(dataLength));
    memcpy(out.data() + 44, "PVR!", 4);
    putLE32(&out, 48, 1);
    appendBytes(&out, levels.data(), levels.size());
    return out;
}

Bytes makePvr3(uint32_t width, uint32_t height, uint64_t pixelFormat, uint32_t levelCount,
               uint32_t flags, const Bytes& levels, const Bytes& metadata) {
    Bytes out(52, 0);
    putLE32(&out, 0, 0x03525650);
    putLE32(&out, 4, flags);
    // The 64-bit pixel format is split into its low word at offset 8 and its high word at offset
    // 12.
    putLE32(&out, 8, static_cast<uint32_t>(pixelFormat));
    putLE32(&out, 12, static_cast<uint32_t>(pixelFormat >> 32));
    putLE32(&out, 24, height);
    putLE32(&out, 28, width);
    putLE32(&out, 32, 1);
    putLE32(&out, 36, 1);
    putLE32(&out, 40, 1);
    putLE32(&out, 44, levelCount);
    putLE32(&out, 48, static_cast<uint32_t>(metadata.size()));
    // The metadata block sits between the 52-byte header and the level data, and its length goes
    // in the header's last field.
    appendBytes(&out, metadata.data(), metadata.size());
    appendBytes(&out, levels.data(), levels.size());
    return out;
}

Bytes makePkm(uint16_t width, uint16_t height, const Bytes& blocks, int encodedWidth,
              int encodedHeight) {
    Bytes out = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    // Encoded sides default to the real ones rounded up to whole 4-pixel blocks: width 5 gives 8,
    // and width 8 stays 8. Each of the four sides is written as 2 bytes, high byte first.
    const int sides[4] = {encodedWidth < 0 ? (width + 3) / 4 * 4 : encodedWidth,
                          encodedHeight < 0 ? (height + 3) / 4 * 4 : encodedHeight, width, height};
    for (int side : sides) {
        out.push_back(static_cast<unsigned char>(side >> 8));
        out.push_back(static_cast<unsigned char>(side));
    }
    appendBytes(&out, blocks.data(), blocks.size());
    return out;
}

Bytes makeDds(uint32_t width, uint32_t height, uint32_t mipmapCount, const char* fourCC,
              const Bytes& levels) {
    // The 4-byte tag and then 124 more bytes, all zero except the fields written below.
    Bytes out(128, 0);
    memcpy(out.data(), "DDS ", 4);
    putLE32(&out, 4, 124);
    putLE32(&out, 12, height);
    putLE32(&out, 16, width);
    putLE32(&out, 28, mipmapCount);
    putLE32(&out, 76, 32);
    putLE32(&out, 80, 4);
    // Four bytes are copied from fourCC whatever its length, so it must point at four readable
    // characters.
    memcpy(out.data() + 84, fourCC, 4);
    appendBytes(&out, levels.data(), levels.size());
    return out;
}

Bytes makeKtx(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t levelCount,
              const std::vector<Bytes>& levels, const Bytes& keyValue) {
    static const unsigned char identifier[12] = {0xAB, 'K',  'T',  'X',  ' ',  '1',
                                                 '1',  0xBB, '\r', '\n', 0x1A, '\n'};
    // The 64-byte header is followed by the key-value data as given, then by each level with its
    // size in front.
    Bytes out(64, 0);
    memcpy(out.data(), identifier, sizeof(identifier));
    putLE32(&out, 12, 0x04030201);
    putLE32(&out, 28, internalFormat);
    putLE32(&out, 32, 0x1908);  // GL_RGBA
    putLE32(&out, 36, width);
    putLE32(&out, 40, height);
    putLE32(&out, 52, 1);
    putLE32(&out, 56, levelCount);
    putLE32(&out, 60, static_cast<uint32_t>(keyValue.size()));
    appendBytes(&out, keyValue.data(), keyValue.size());
    for (const Bytes& level : levels) {
        // putLE32 at the current end grows the buffer by the 4-byte size before the level's bytes
        // are appended; no padding is added between levels.
        putLE32(&out, out.size(), static_cast<uint32_t>(level.size()));
        appendBytes(&out, level.data(), level.size());
    }
    return out;
}

void patchPngSize(Bytes* png, uint32_t width, uint32_t height) {
    // Signature (8), chunk length (4), "IHDR" (4), then width and height; the checksum covers
    // the type and the 13 data bytes.
    putBigEndian32(png->data() + 16, width);
    putBigEndian32(png->data() + 20, height);
    // crc32 runs over 17 bytes from offset 12, and the checksum lands right after them, at 12 + 17
    // = 29.
    const uLong crc = crc32(0, png->data() + 12, 17);
    putBigEndian32(png->data() + 29, static_cast<uint32_t>(crc));
}

void patchJpegSize(Bytes* jpeg, uint16_t width, uint16_t height) {
    // Scanning stops 9 bytes before the end so that the size bytes up to i + 8 exist; only the
    // first frame header with a 0xC0 or 0xC2 marker is changed, and a file with neither is left as
    // it was.
    for (size_t i = 2; i + 9 < jpeg->size(); ++i) {
        if ((*jpeg)[i] == 0xFF && ((*jpeg)[i + 1] == 0xC0 || (*jpeg)[i + 1] == 0xC2)) {
            // Marker, length (2), precision (1), height (2), width (2).
            (*jpeg)[i + 5] = static_cast<unsigned char>(height >> 8);
            (*jpeg)[i + 6] = static_cast<unsigned char>(height);
            (*jpeg)[i + 7] = static_cast<unsigned char>(width >> 8);
            (*jpeg)[i + 8] = static_cast<unsigned char>(width);
            return;
        }
    }
}

void patchWebpSize(Bytes* webp, uint32_t width, uint32_t height) {
    unsigned char* bytes = webp->data();
    // "RIFF", its size, "WEBP", then the one image chunk's name and size (4 bytes each).
    if (memcmp(bytes + 12, "VP8L", 4) == 0) {
        // A signature byte, then width - 1 and height - 1 in 14 bits each, little-endian; the
        // last 4 bits (alpha, version) are kept.
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word |= static_cast<uint32_t>(bytes[21 + i]) << (8 * i);
        }
        // A size of 100 × 50 stores 99 in bits 0–13 and 49 in bits 14–27.
        word = (word & 0xF0000000u) | ((width - 1) & 0x3FFF) | (((height - 1) & 0x3FFF) << 14);
        for (int i = 0; i < 4; ++i) {
            bytes[21 + i] = static_cast<unsigned char>(word >> (8 * i));
        }
    } else if (memcmp(bytes + 12, "VP8 ", 4) == 0) {
        // A 3-byte frame tag and a 3-byte start code, then width and height in 14 bits each of
        // two little-endian bytes (their top 2 bits, a scale, become 0).
        bytes[26] = static_cast<unsigned char>(width);
        // Only the low 14 bits of each size survive, and no minus one is applied in this format.
        bytes[27] = static_cast<unsigned char>((width >> 8) & 0x3F);
        bytes[28] = static_cast<unsigned char>(height);
        bytes[29] = static_cast<unsigned char>((height >> 8) & 0x3F);
    }
}

void patchTiffTag(Bytes* tiff, uint16_t tag, uint32_t index, uint32_t value) {
    unsigned char* bytes = tiff->data();
    auto read16 = [](const unsigned char* at) {
        return static_cast<uint32_t>(at[0] | (at[1] << 8));
    };
    auto read32 = [&read16](const unsigned char* at) {
        return read16(at) | (read16(at + 2) << 16);
    };
    // Header bytes 4–7 give the first directory's offset; the directory starts with a 2-byte entry
    // count, and each 12-byte entry holds the tag, type, count and value or offset, all read
    // little-endian as libtiff's "l" mode writes them.
    const uint32_t directory = read32(bytes + 4);
    const uint32_t entries = read16(bytes + directory);
    for (uint32_t i = 0; i < entries; ++i) {
        unsigned char* entry = bytes + directory + 2 + 12 * i;
        if (read16(entry) != tag) {
            continue;
        }
        // SHORT (3) values take 2 bytes, LONG ones 4; values that do not fit in the entry's
        // last 4 bytes live where those bytes point.
        const uint32_t size = read16(entry + 2) == 3 ? 2 : 4;
        unsigned char* values =
            read32(entry + 4) * size <= 4 ? entry + 8 : bytes + read32(entry + 8);
        for (uint32_t b = 0; b < size; ++b) {
            values[index * size + b] = static_cast<unsigned char>(value >> (8 * b));
        }
        // Only the first entry with the tag is patched, and a missing tag leaves the file
        // unchanged.
        return;
    }
}

}  // namespace test
}  // namespace engine
