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

void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void putBigEndian32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    }
}

}  // namespace

Bytes encodePng(const PngContents& contents) {
    Bytes out;
    const size_t rowBytes = contents.rows.size() / contents.height;
    std::vector<png_bytep> rows(contents.height);
    for (unsigned int i = 0; i < contents.height; ++i) {
        rows[i] = const_cast<png_bytep>(contents.rows.data() + i * rowBytes);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    png_set_IHDR(png, info, contents.width, contents.height, contents.bitDepth, contents.colorType,
                 contents.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!contents.palette.empty()) {
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(contents.palette.data()),
                     static_cast<int>(contents.palette.size() / 3));
    }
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
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * components;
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

Bytes encodeTiff(unsigned int width, unsigned int height, int samples, const Bytes& pixels,
                 unsigned int rowsPerStrip) {
    char path[] = "/tmp/image-test-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return Bytes();
    }
    close(fd);
    if (rowsPerStrip == 0) {
        rowsPerStrip = height;
    }
    TIFF* tiff = TIFFOpen(path, "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (samples == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const size_t stripBytes = size_t{width} * samples * rowsPerStrip;
    for (size_t offset = 0, strip = 0; offset < pixels.size(); offset += stripBytes, ++strip) {
        const size_t length = std::min(stripBytes, pixels.size() - offset);
        TIFFWriteEncodedStrip(tiff, static_cast<uint32_t>(strip),
                              const_cast<unsigned char*>(pixels.data() + offset),
                              static_cast<tmsize_t>(length));
    }
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path);
    return out;
}

Bytes encodeLosslessWebp(unsigned int width, unsigned int height, const Bytes& rgba) {
    uint8_t* output = nullptr;
    const size_t size =
        WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                               static_cast<int>(width * 4), &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes gzipPack(const Bytes& data) {
    z_stream stream{};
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

void patchPngSize(Bytes* png, uint32_t width, uint32_t height) {
    // Signature (8), chunk length (4), "IHDR" (4), then width and height; the checksum covers
    // the type and the 13 data bytes.
    putBigEndian32(png->data() + 16, width);
    putBigEndian32(png->data() + 20, height);
    const uLong crc = crc32(0, png->data() + 12, 17);
    putBigEndian32(png->data() + 29, static_cast<uint32_t>(crc));
}

void patchJpegSize(Bytes* jpeg, uint16_t width, uint16_t height) {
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

void patchTiffTag(Bytes* tiff, uint16_t tag, uint32_t index, uint32_t value) {
    unsigned char* bytes = tiff->data();
    auto read16 = [](const unsigned char* at) {
        return static_cast<uint32_t>(at[0] | (at[1] << 8));
    };
    auto read32 = [&read16](const unsigned char* at) {
        return read16(at) | (read16(at + 2) << 16);
    };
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
        return;
    }
}

}  // namespace test
}  // namespace engine
