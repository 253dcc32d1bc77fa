#include "engine/image/Image.h"

#include <algorithm>
#include <cstdarg>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "engine/core/Log.h"
#include "engine/image/ETC1.h"
#include "engine/image/TGAlib.h"
#include "engine/io/ByteBuffer.h"
#include "engine/io/FileUtils.h"
#include "engine/io/ZipUtils.h"

namespace engine {

using PixelFormat = Texture2D::PixelFormat;

bool Image::s_PVRHaveAlphaPremultiplied = false;

namespace {

// Bytes of a width × height image, or 0 when a side is 0 or longer than an image may be. With
// sides of at most 16384 pixels the product cannot overflow.
size_t imageByteCount(size_t width, size_t height, size_t bytesPerPixel) {
    if (width == 0 || height == 0 || width > Image::kMaxSide || height > Image::kMaxSide) {
        return 0;
    }
    return width * height * bytesPerPixel;
}

// Whether `bytes` bytes of data can hold `decoded` bytes, pixels or rows when each byte of the
// data yields at most `perByte` of them. The division leaves the last byte's worth as slack.
bool dataCanHold(size_t decoded, size_t bytes, size_t perByte) {
    return decoded / perByte <= bytes;
}

// What a decoding library said of the data, kept for the one line that names the file: its own
// words, joined with "; " and cut at the end of the buffer. Plain bytes, as it lives in frames
// that a library may leave with longjmp.
struct LibraryWords {
    char text[512];

    void add(const char* words) {
        if (words == nullptr || words[0] == '\0') {
            return;
        }
        const size_t used = strlen(text);
        snprintf(text + used, sizeof(text) - used, "%s%s", used > 0 ? "; " : "", words);
    }
    void addFormatted(const char* module, const char* format, va_list args) {
        char words[256];
        vsnprintf(words, sizeof(words), format, args);
        if (module == nullptr || module[0] == '\0') {
            add(words);
            return;
        }
        char named[320];
        snprintf(named, sizeof(named), "%s: %s", module, words);
        add(named);
    }
};

// ---- Detection ----

bool isPng(const unsigned char* data, size_t length) {
    static const unsigned char signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return length >= 9 && memcmp(data, signature, sizeof(signature)) == 0;
}

bool isJpg(const unsigned char* data, size_t length) {
    return length >= 5 && data[0] == 0xFF && data[1] == 0xD8;
}

bool isTiff(const unsigned char* data, size_t length) {
    return length >= 5 &&
           (memcmp(data, "II\x2A\x00", 4) == 0 || memcmp(data, "MM\x00\x2A", 4) == 0);
}

bool isWebp(const unsigned char* data, size_t length) {
    return length >= 13 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WEBP", 4) == 0;
}

bool isPvr(const unsigned char* data, size_t length) {
    if (length < 52) {
        return false;
    }
    const uint32_t version3 = 0x03525650;
    const uint32_t firstWord = static_cast<uint32_t>(data[0]) | (data[1] << 8) | (data[2] << 16) |
                               (static_cast<uint32_t>(data[3]) << 24);
    return memcmp(data + 44, "PVR!", 4) == 0 || firstWord == version3;
}

bool isEtc(const unsigned char* data, size_t length) {
    return length >= kPKMHeaderLength && isValidPKMHeader(data);
}

bool isS3tc(const unsigned char* data, size_t length) {
    return length >= 3 && memcmp(data, "DDS", 3) == 0;
}

bool isAtitc(const unsigned char* data, size_t length) {
    return length >= 4 && memcmp(data + 1, "KTX", 3) == 0;
}

// ---- PNG ----
// The decoders below run between a jump point and the library calls that may jump back to it.
// Nothing with a destructor lives in those frames, and what the error path frees is kept in the
// caller's result, outside the frame that sets the jump point.

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

struct PngResult {
    unsigned char* pixels;
    png_bytep* rows;
    size_t length;
    unsigned int width;
    unsigned int height;
    PixelFormat format;
    const char* failure;
    LibraryWords words;
};

// libpng's errors and warnings go into the result's words instead of standard error; an error
// then ends the decoding at the jump point.
void pngError(png_structp png, png_const_charp message) {
    static_cast<PngResult*>(png_get_error_ptr(png))->words.add(message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message) {
    static_cast<PngResult*>(png_get_error_ptr(png))->words.add(message);
}

void pngReaderCallback(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->size - source->offset < length) {
        png_error(png, "pngReaderCallback failed");
    }
    memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Bytes of the filtered rows the compressed data inflates to: each row of each interlace pass
// holds its pixels packed to whole bytes after its filter byte, and empty passes have no rows.
size_t pngFilteredByteCount(png_uint_32 width, png_uint_32 height, unsigned int pixelBits,
                            bool interlaced) {
    auto rowBytes = [pixelBits](size_t columns) { return 1 + (columns * pixelBits + 7) / 8; };
    if (!interlaced) {
        return static_cast<size_t>(height) * rowBytes(width);
    }
    size_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const size_t columns = PNG_PASS_COLS(width, pass);
        const size_t rows = PNG_PASS_ROWS(height, pass);
        if (columns != 0 && rows != 0) {
            total += rows * rowBytes(columns);
        }
    }
    return total;
}

// Everything that may jump back. False for a refusal of our own (the failure says why).
bool readPng(png_structp png, png_infop info, const PngSource* source, PngResult* result) {
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (imageByteCount(width, height, 1) == 0) {
        result->failure = "image size out of range";
        return false;
    }
    // The compressed rows lie in what is left of the file after the header chunks; a header
    // claiming more than they can inflate to is refused before anything of the image's size is
    // allocated.
    const unsigned int pixelBits =
        static_cast<unsigned int>(bitDepth) * png_get_channels(png, info);
    if (!dataCanHold(
            pngFilteredByteCount(width, height, pixelBits, interlace != PNG_INTERLACE_NONE),
            source->size - source->offset, ZipUtils::kMaxInflatedBytesPerByte)) {
        result->failure = "too little data for the image size";
        return false;
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (bitDepth < 8) {
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_GRAY:
            result->format = PixelFormat::I8;
            break;
        case PNG_COLOR_TYPE_RGB:
            result->format = PixelFormat::RGB888;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            result->format = PixelFormat::AI88;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            result->format = PixelFormat::RGBA8888;
            break;
        default:
            result->failure = "unsupported colour type";
            return false;
    }

    const size_t rowBytes = png_get_rowbytes(png, info);
    result->length = rowBytes * height;
    result->pixels = static_cast<unsigned char*>(malloc(result->length));
    result->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!result->pixels || !result->rows) {
        result->failure = "out of memory";
        return false;
    }
    for (png_uint_32 i = 0; i < height; ++i) {
        result->rows[i] = result->pixels + i * rowBytes;
    }
    png_read_image(png, result->rows);
    png_read_end(png, nullptr);
    result->width = width;
    result->height = height;
    return true;
}

bool decodePng(const unsigned char* data, size_t length, PngResult* result) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, result, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool decoded = false;
    if (!info) {
        result->failure = "out of memory";
    } else if (setjmp(png_jmpbuf(png))) {
        result->failure = "corrupt or truncated data";
    } else {
        PngSource source{data, length, 0};
        png_set_read_fn(png, &source, pngReaderCallback);
        decoded = readPng(png, info, &source, result);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    free(result->rows);
    result->rows = nullptr;
    if (!decoded) {
        free(result->pixels);
        result->pixels = nullptr;
    }
    return decoded;
}

// ---- JPEG ----

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Errors end the decoding; the library's own text becomes the failure.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    longjmp(errors->jump, 1);
}

// The library pads data it cannot read with grey and only warns ("Corrupt JPEG data: premature
// end of data segment"), then goes on decoding the rest of a picture its header may have made
// huge. An image with a warning is a failed image, and the first warning ends it; trace
// messages (levels 0 and up) are ignored.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        jpegErrorExit(cinfo);
    }
}

// The library's own printing, reached only from the handlers replaced above, keeps its words
// for the failure too: nothing goes to standard error.
void jpegOutputMessage(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
}

struct JpegResult {
    unsigned char* pixels;
    size_t length;
    unsigned int width;
    unsigned int height;
    PixelFormat format;
    const char* failure;
    char message[JMSG_LENGTH_MAX];
};

// Huffman-coded data spends at least one bit on every block of the components in a scan, so the
// first scan of an honest file holds at least that many bytes. A header claiming more blocks
// than the data can hold is refused before anything of the image's size is allocated (a
// progressive decoder keeps every coefficient of the picture); arithmetic-coded data that short
// would describe a flat picture far larger than its file, which is refused alike.
bool scanCanFitInData(const jpeg_decompress_struct* cinfo) {
    size_t blocks = 0;
    for (int i = 0; i < cinfo->comps_in_scan; ++i) {
        const jpeg_component_info* component = cinfo->cur_comp_info[i];
        const size_t across = (static_cast<size_t>(cinfo->image_width) * component->h_samp_factor +
                               8 * cinfo->max_h_samp_factor - 1) /
                              (8 * cinfo->max_h_samp_factor);
        const size_t down = (static_cast<size_t>(cinfo->image_height) * component->v_samp_factor +
                             8 * cinfo->max_v_samp_factor - 1) /
                            (8 * cinfo->max_v_samp_factor);
        blocks += across * down;
    }
    return blocks / 8 <= cinfo->src->bytes_in_buffer;
}

bool readJpeg(jpeg_decompress_struct* cinfo, const unsigned char* data, size_t length,
              JpegResult* result) {
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(cinfo, TRUE);
    if (imageByteCount(cinfo->image_width, cinfo->image_height, 1) == 0) {
        result->failure = "image size out of range";
        return false;
    }
    if (!scanCanFitInData(cinfo)) {
        result->failure = "too little data for the image size";
        return false;
    }
    if (cinfo->jpeg_color_space == JCS_GRAYSCALE) {
        cinfo->out_color_space = JCS_GRAYSCALE;
        result->format = PixelFormat::I8;
    } else {
        cinfo->out_color_space = JCS_RGB;
        result->format = PixelFormat::RGB888;
    }
    jpeg_start_decompress(cinfo);

    const size_t rowBytes =
        static_cast<size_t>(cinfo->output_width) * static_cast<size_t>(cinfo->output_components);
    result->length = rowBytes * cinfo->output_height;
    result->pixels = static_cast<unsigned char*>(malloc(result->length));
    if (!result->pixels) {
        result->failure = "out of memory";
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = result->pixels + cinfo->output_scanline * rowBytes;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    result->width = cinfo->output_width;
    result->height = cinfo->output_height;
    return true;
}

bool decodeJpeg(const unsigned char* data, size_t length, JpegResult* result) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegErrorExit;
    errors.pub.emit_message = jpegEmitMessage;
    errors.pub.output_message = jpegOutputMessage;
    errors.message[0] = '\0';
    bool decoded = false;
    if (setjmp(errors.jump)) {
        memcpy(result->message, errors.message, sizeof(result->message));
        result->failure = result->message;
    } else {
        jpeg_create_decompress(&cinfo);
        decoded = readJpeg(&cinfo, data, length, result);
    }
    // Finishing would read the rest of the stream for nothing; destroying is enough.
    jpeg_destroy_decompress(&cinfo);
    if (!decoded) {
        free(result->pixels);
        result->pixels = nullptr;
    }
    return decoded;
}

// ---- TIFF ----

struct TiffSource {
    const unsigned char* data;
    toff_t size;
    toff_t offset;
    LibraryWords words;
};

// libtiff's errors and warnings for this file go into its words; answering non-zero keeps the
// library's own handlers, which print to standard error, from seeing them.
int tiffMessage(TIFF*, void* source, const char* module, const char* format, va_list args) {
    static_cast<TiffSource*>(source)->words.addFormatted(module, format, args);
    return 1;
}

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    if (size < 0 || static_cast<toff_t>(size) > source->size - source->offset) {
        return 0;
    }
    memcpy(out, source->data + source->offset, static_cast<size_t>(size));
    source->offset += static_cast<toff_t>(size);
    return size;
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    // Relative seeks come as a signed distance in an unsigned word.
    const auto distance = static_cast<int64_t>(offset);
    const auto size = static_cast<int64_t>(source->size);
    int64_t target;
    switch (whence) {
        case SEEK_CUR:
            target = static_cast<int64_t>(source->offset) + distance;
            break;
        case SEEK_END:
            target = size + distance;
            break;
        default:
            target = distance;
            break;
    }
    if (target < 0 || target > size) {
        return static_cast<toff_t>(-1);
    }
    source->offset = static_cast<toff_t>(target);
    return source->offset;
}

int tiffClose(thandle_t) {
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return static_cast<TiffSource*>(handle)->size;
}

int tiffMap(thandle_t, void**, toff_t*) {
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

// What a strip or tile holds once decoded, for the bound on its data.
struct TiffChunk {
    size_t bytes;
    size_t rows;
    size_t pixels;
};

// Whether `available` bytes of a strip or tile compressed by `compression` can decode to the
// chunk. Each scheme yields at most so much per byte: uncompressed data holds its bytes;
// PackBits repeats a byte at most 128 times for 2; an LZW code of at least 9 bits gives at most
// 4096 bytes (its table has no more entries); deflate at most 1032 bytes; fax coding spends at
// least one bit on a row; JPEG at least one bit on each 8 x 8 block, as in JPEG files. Schemes
// with no such bound are held to the loosest of these.
bool tiffChunkCanFitInData(uint16_t compression, const TiffChunk& chunk, size_t available) {
    switch (compression) {
        case COMPRESSION_NONE:
            return chunk.bytes <= available;
        case COMPRESSION_PACKBITS:
            return dataCanHold(chunk.bytes, available, 64);
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return dataCanHold(chunk.bytes, available, ZipUtils::kMaxInflatedBytesPerByte);
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
            return dataCanHold(chunk.rows, available, 8);
        case COMPRESSION_JPEG:
            return dataCanHold(chunk.pixels, available, 64 * 8);
        default:
            return dataCanHold(chunk.bytes, available, 4096);
    }
}

// Whether every strip or tile of the current directory has the data its size asks for. Only the
// bytes the file really holds from a chunk's offset count, whatever its byte count claims.
bool tiffDataCanHoldImage(TIFF* tiff, uint32_t width, uint32_t height, toff_t fileSize) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_OJPEG) {
        // Old-style JPEG may find its data outside the strips; the whole file must hold it.
        return dataCanHold(static_cast<size_t>(width) * height, fileSize, 64 * 8);
    }
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const uint32_t chunks = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    uint32_t rowsPerStrip = height;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::min(std::max(rowsPerStrip, 1u), height);
    }
    const uint32_t stripsPerPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
    for (uint32_t i = 0; i < chunks; ++i) {
        TiffChunk chunk;
        if (tiled) {
            chunk.rows = tileLength;
            chunk.pixels = static_cast<size_t>(tileWidth) * tileLength;
            chunk.bytes = static_cast<size_t>(TIFFTileSize64(tiff));
        } else {
            const uint32_t firstRow = (i % stripsPerPlane) * rowsPerStrip;
            const uint32_t rows = std::min(rowsPerStrip, height - firstRow);
            chunk.rows = rows;
            chunk.pixels = static_cast<size_t>(width) * rows;
            chunk.bytes = static_cast<size_t>(TIFFVStripSize64(tiff, rows));
        }
        const toff_t offset = TIFFGetStrileOffset(tiff, i);
        const toff_t available =
            offset < fileSize ? std::min(TIFFGetStrileByteCount(tiff, i), fileSize - offset) : 0;
        if (!tiffChunkCanFitInData(compression, chunk, static_cast<size_t>(available))) {
            return false;
        }
    }
    return true;
}

// ---- WebP ----

// Lossy data codes the modes of every 16 x 16 macroblock in its first partition, at least a bit
// for each whatever their probabilities, so a file holds at least a byte for every 8.
bool webpLossyCanFitInData(int width, int height, size_t length) {
    const size_t across = (static_cast<size_t>(width) + 15) / 16;
    const size_t down = (static_cast<size_t>(height) + 15) / 16;
    return dataCanHold(across * down, length, 8);
}

// Lossless data has no such bound: an alphabet of one symbol is coded in no bits at all, so a few
// dozen bytes are a valid picture of one colour at any size. Whether the data fills its picture
// shows only by decoding it, and the library's lossless decoder keeps the whole picture as 32-bit
// words as well as ours, whatever the scale asked for. A lossless picture larger than a PNG file
// of the same length may hold is therefore decoded only up to 4096 x 4096 pixels, so that a small
// file costs at most two pictures of that size.
const size_t kLosslessBytesBeyondData = size_t{4096} * 4096 * 4;

bool webpLosslessCanFitInData(size_t byteCount, size_t length) {
    return byteCount <= kLosslessBytesBeyondData ||
           dataCanHold(byteCount, length, ZipUtils::kMaxInflatedBytesPerByte);
}

}  // namespace

// ---- Image ----

Image::Image()
    : _data(nullptr),
      _dataLen(0),
      _width(0),
      _height(0),
      _unpack(false),
      _fileType(Format::UNKNOWN),
      _renderFormat(PixelFormat::NONE),
      _mipmaps(),
      _numberOfMipmaps(0),
      _hasPremultipliedAlpha(true) {}

Image::~Image() {
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i) {
            free(_mipmaps[i].address);
        }
    } else {
        free(_data);
    }
}

std::string Image::sourceName() const {
    return _filePath.empty() ? "from memory" : "\"" + _filePath + "\"";
}

bool Image::fail(const char* format, const char* reason, const char* libraryWords) const {
    if (libraryWords != nullptr && libraryWords[0] != '\0') {
        logMessage("Image: cannot load %s image %s: %s (%s)", format, sourceName().c_str(), reason,
                   libraryWords);
    } else {
        logMessage("Image: cannot load %s image %s: %s", format, sourceName().c_str(), reason);
    }
    return false;
}

void Image::noteWarnings(const char* format, const char* libraryWords) const {
    if (libraryWords[0] != '\0') {
        logMessage("Image: %s image %s loaded with warnings: %s", format, sourceName().c_str(),
                   libraryWords);
    }
}

bool Image::initWithImageFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    return readImageFile(files != nullptr ? files->resolveFullPath(path) : std::string(), path);
}

bool Image::initWithImageFileThreadSafe(const std::string& fullPath) {
    return readImageFile(fullPath, fullPath);
}

bool Image::readImageFile(const std::string& fullPath, const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) {
        logMessage("Image: no file utilities to read \"%s\"", name.c_str());
        return false;
    }
    _filePath = fullPath;
    const ByteBuffer data = files->getDataFromFile(_filePath);
    if (data.isNull()) {
        logMessage("Image: cannot read \"%s\"", name.c_str());
        return false;
    }
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 1) {
        logMessage("Image: no bytes to decode");
        return false;
    }
    const auto length = static_cast<size_t>(dataLen);
    unsigned char* unpacked = nullptr;
    size_t unpackedLength = 0;
    if (ZipUtils::isCCZBuffer(data, length)) {
        // Scrambled containers are unscrambled in place, and the bytes are the caller's.
        auto* copy = static_cast<unsigned char*>(malloc(length));
        if (!copy) {
            return fail("CCZ", "out of memory");
        }
        memcpy(copy, data, length);
        const int inflated = ZipUtils::inflateCCZBuffer(copy, length, &unpacked);
        free(copy);
        if (inflated <= 0) {
            free(unpacked);
            return fail("CCZ", "cannot unpack");
        }
        unpackedLength = static_cast<size_t>(inflated);
    } else if (ZipUtils::isGZipBuffer(data, length)) {
        unpackedLength = ZipUtils::inflateMemory(data, length, &unpacked);
        if (unpackedLength == 0) {
            free(unpacked);
            return fail("gzip", "cannot unpack");
        }
    }
    const unsigned char* bytes = unpacked ? unpacked : data;
    const auto bytesLength = static_cast<ssize_t>(unpacked ? unpackedLength : length);

    _fileType = detectFormat(bytes, bytesLength);
    bool loaded = false;
    switch (_fileType) {
        case Format::PNG:
            loaded = initWithPngData(bytes, bytesLength);
            break;
        case Format::JPG:
            loaded = initWithJpgData(bytes, bytesLength);
            break;
        case Format::TIFF:
            loaded = initWithTiffData(bytes, bytesLength);
            break;
        case Format::WEBP:
            loaded = initWithWebpData(bytes, bytesLength);
            break;
        case Format::PVR:
            loaded = initWithPVRData(bytes, bytesLength);
            break;
        case Format::ETC:
            loaded = initWithETCData(bytes, bytesLength);
            break;
        case Format::S3TC:
            loaded = initWithS3TCData(bytes, bytesLength);
            break;
        case Format::ATITC:
            loaded = initWithATITCData(bytes, bytesLength);
            break;
        default: {
            const std::unique_ptr<TGARecord> record =
                loadTGA(bytes, static_cast<size_t>(bytesLength));
            if (!record || record->status != TGARecord::kLoaded) {
                loaded = fail("TGA", "unrecognised format or broken TGA data");
            } else {
                loaded = initWithTGAData(record.get());
            }
            break;
        }
    }
    free(unpacked);
    return loaded;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int bitsPerComponent, bool preMulti) {
    if (!data || width <= 0 || height <= 0) {
        return fail("raw", "no pixels");
    }
    size_t length = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(width), static_cast<size_t>(height), &length) ||
        __builtin_mul_overflow(length, size_t{4}, &length) || dataLen < 0 ||
        static_cast<size_t>(dataLen) < length) {
        return fail("raw", "fewer bytes than width x height RGBA pixels");
    }
    auto* pixels = static_cast<unsigned char*>(malloc(length));
    if (!pixels) {
        return fail("raw", "out of memory");
    }
    memcpy(pixels, data, length);
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = preMulti;
    return true;
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 1) {
        return Format::UNKNOWN;
    }
    const auto length = static_cast<size_t>(dataLen);
    if (isPng(data, length)) {
        return Format::PNG;
    }
    if (isJpg(data, length)) {
        return Format::JPG;
    }
    if (isTiff(data, length)) {
        return Format::TIFF;
    }
    if (isWebp(data, length)) {
        return Format::WEBP;
    }
    if (isPvr(data, length)) {
        return Format::PVR;
    }
    if (isEtc(data, length)) {
        return Format::ETC;
    }
    if (isS3tc(data, length)) {
        return Format::S3TC;
    }
    if (isAtitc(data, length)) {
        return Format::ATITC;
    }
    return Format::UNKNOWN;
}

bool Image::isCompressed() const {
    const Texture2D::PixelFormatInfoMap& table = Texture2D::getPixelFormatInfoMap();
    const auto row = table.find(_renderFormat);
    return row != table.end() && row->second.compressed;
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    s_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    PngResult result{};
    if (!decodePng(data, static_cast<size_t>(dataLen), &result)) {
        return fail("PNG", result.failure, result.words.text);
    }
    noteWarnings("PNG", result.words.text);
    _data = result.pixels;
    _dataLen = static_cast<ssize_t>(result.length);
    _width = static_cast<int>(result.width);
    _height = static_cast<int>(result.height);
    _renderFormat = result.format;
    if (_renderFormat == PixelFormat::RGBA8888) {
        premultipliedAlpha();
    } else {
        _hasPremultipliedAlpha = false;
    }
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    JpegResult result{};
    if (!decodeJpeg(data, static_cast<size_t>(dataLen), &result)) {
        return fail("JPEG", result.failure);
    }
    _data = result.pixels;
    _dataLen = static_cast<ssize_t>(result.length);
    _width = static_cast<int>(result.width);
    _height = static_cast<int>(result.height);
    _renderFormat = result.format;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    TiffSource source{data, static_cast<toff_t>(dataLen), 0, {}};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        return fail("TIFF", "out of memory");
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffMessage, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffMessage, &source);
    TIFF* tiff = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek,
                                   tiffClose, tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        return fail("TIFF", "cannot open", source.words.text);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    const size_t length = imageByteCount(width, height, 4);
    if (length == 0) {
        TIFFClose(tiff);
        return fail("TIFF", "image size out of range", source.words.text);
    }
    if (!tiffDataCanHoldImage(tiff, width, height, source.size)) {
        TIFFClose(tiff);
        return fail("TIFF", "too little data for the image size", source.words.text);
    }
    // The reader packs R in the low byte of each word, which in memory is R, G, B, A: the
    // picture is read straight into the image's own buffer.
    auto* pixels = static_cast<unsigned char*>(malloc(length));
    // Stop at the first error: strips that cannot be read would otherwise come back as black
    // pixels of an image reported whole.
    const bool read = pixels && TIFFReadRGBAImageOriented(tiff, width, height,
                                                          reinterpret_cast<uint32_t*>(pixels),
                                                          ORIENTATION_TOPLEFT, 1);
    TIFFClose(tiff);
    if (!read) {
        const char* reason = pixels ? "cannot read the pixels" : "out of memory";
        free(pixels);
        return fail("TIFF", reason, source.words.text);
    }
    noteWarnings("TIFF", source.words.text);
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGBA8888;
    // The RGBA reader hands out colours multiplied by alpha.
    _hasPremultipliedAlpha = true;
    return true;
}

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return fail("WebP", "decoder version mismatch");
    }
    const auto length = static_cast<size_t>(dataLen);
    if (WebPGetFeatures(data, length, &config.input) != VP8_STATUS_OK) {
        return fail("WebP", "cannot read the header");
    }
    const size_t byteCount = imageByteCount(static_cast<size_t>(config.input.width),
                                            static_cast<size_t>(config.input.height), 4);
    if (byteCount == 0) {
        return fail("WebP", "image size out of range");
    }
    const int width = config.input.width;
    const int height = config.input.height;
    const bool lossy = config.input.format == 1;
    if (lossy ? !webpLossyCanFitInData(width, height, length)
              : !webpLosslessCanFitInData(byteCount, length)) {
        return fail("WebP", "too little data for the image size");
    }
    auto* pixels = static_cast<unsigned char*>(malloc(byteCount));
    if (!pixels) {
        return fail("WebP", "out of memory");
    }
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = byteCount;
    if (WebPDecode(data, length, &config) != VP8_STATUS_OK) {
        free(pixels);
        return fail("WebP", "corrupt or truncated data");
    }
    _data = pixels;
    _dataLen = static_cast<ssize_t>(byteCount);
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTGAData(TGARecord* record) {
    PixelFormat format = PixelFormat::NONE;
    if (record->type == 2 || record->type == 10) {
        switch (record->pixelDepth) {
            case 32:
                format = PixelFormat::RGBA8888;
                break;
            case 24:
                format = PixelFormat::RGB888;
                break;
            case 16:
                format = PixelFormat::RGB5A1;
                break;
            default:
                break;
        }
    } else if (record->type == 3 && record->pixelDepth == 8) {
        format = PixelFormat::I8;
    }
    if (format == PixelFormat::NONE) {
        return fail("TGA", "unsupported pixel depth");
    }
    _width = record->width;
    _height = record->height;
    _dataLen = static_cast<ssize_t>(static_cast<size_t>(_width) * _height * record->pixelDepth / 8);
    _data = record->imageData;
    record->imageData = nullptr;
    if (format == PixelFormat::RGB5A1) {
        // The file holds A1R5G5B5 little-endian; one rotation makes it R5G5B5A1 in native order.
        for (ssize_t i = 0; i + 1 < _dataLen; i += 2) {
            const auto pixel = static_cast<uint16_t>(_data[i] | (_data[i + 1] << 8));
            const auto rotated = static_cast<uint16_t>((pixel << 1) | (pixel >> 15));
            memcpy(_data + i, &rotated, sizeof(rotated));
        }
    }
    _renderFormat = format;
    _fileType = Format::TGA;
    _hasPremultipliedAlpha = false;
    return true;
}

void Image::premultipliedAlpha() {
    const size_t pixelCount = static_cast<size_t>(_width) * static_cast<size_t>(_height);
    unsigned char* pixel = _data;
    for (size_t i = 0; i < pixelCount; ++i, pixel += 4) {
        const unsigned int alphaPlusOne = pixel[3] + 1u;
        pixel[0] = static_cast<unsigned char>((pixel[0] * alphaPlusOne) >> 8);
        pixel[1] = static_cast<unsigned char>((pixel[1] * alphaPlusOne) >> 8);
        pixel[2] = static_cast<unsigned char>((pixel[2] * alphaPlusOne) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

}  // namespace engine
