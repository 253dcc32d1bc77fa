/*
 * Creates GLES 2 textures from raw pixel levels, decoded images and rasterised text, converting
 * uncompressed pixels between formats on the CPU when a different format is asked for.
 * initWithImage and initWithString choose a format, convert through convertDataToFormat and pass
 * one level through initWithData to initWithMipmaps. Only initWithMipmaps makes the GL name, sets
 * the filters, wrap mode and unpack alignment, and uploads each level. It resets premultiplied
 * alpha, so callers must set that flag after the upload. A static table gives each uploadable
 * format its GL enums, bits per pixel and flags; upload, update and the bits-per-pixel query all
 * look formats up there. Conversion runs one pass through a templated reader/writer pair into a
 * malloc'ed buffer, which the caller frees only when it differs from the input.
 */
#include "engine/renderer/Texture2D.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/image/Image.h"
#include "engine/io/ByteBuffer.h"
#include "engine/io/StringUtils.h"
#include "engine/platform/ios/Device.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/FontDefinition.h"

namespace engine {

using PixelFormat = Texture2D::PixelFormat;

// AUTO by default, so text textures stay in the rasteriser's RGBA8888 until
// setDefaultAlphaPixelFormat picks another format.
PixelFormat Texture2D::s_defaultAlphaPixelFormat = PixelFormat::AUTO;

namespace {

// Placed only in the format and type columns of compressed rows, which nothing reads: compressed
// levels go through glCompressedTexImage2D with only the internal format, and updateWithData
// refuses compressed textures.
constexpr GLenum kNoGLEnum = static_cast<GLenum>(-1);

// The source file, function and line that a GL error pending before an upload is reported with.
constexpr const char* kUploadSource = "CCTexture2D";
constexpr const char* kUploadFunction = "initWithMipmaps";
constexpr int kUploadLine = 644;

// One pixel on its way between two formats.
struct Pixel {
    // Each channel holds 0..255 as read from the source; the writers narrow or pack these values.
    unsigned int r, g, b, a;
};

// Readers of the source formats that have conversions.
struct ReadI8 {
    static constexpr int kBytes = 1;
    // The grey byte is copied into all three colour channels, and alpha is opaque.
    static Pixel read(const unsigned char* p) { return {p[0], p[0], p[0], 255}; }
};
struct ReadAI88 {
    static constexpr int kBytes = 2;
    // Byte 0 is grey for all three colour channels and byte 1 is alpha.
    static Pixel read(const unsigned char* p) { return {p[0], p[0], p[0], p[1]}; }
};
struct ReadRGB888 {
    static constexpr int kBytes = 3;
    static Pixel read(const unsigned char* p) { return {p[0], p[1], p[2], 255}; }
};
struct ReadRGBA8888 {
    static constexpr int kBytes = 4;
    static Pixel read(const unsigned char* p) { return {p[0], p[1], p[2], p[3]}; }
};

// Grey from red, green and blue in integers; grey pixels keep their value exactly.
unsigned char luminance(const Pixel& p) {
    // The weights sum to 1000 and the +500 rounds, so grey input keeps its value. For r = g = b =
    // 77 the sum is 77000 + 500, and 77500 / 1000 = 77.
    return static_cast<unsigned char>((299 * p.r + 587 * p.g + 114 * p.b + 500) / 1000);
}

void store16(unsigned char* out, unsigned int value) {
    // Truncates to 16 bits and copies the value in host byte order, which is the order GL reads
    // its packed unsigned-short pixel types in.
    const auto native = static_cast<uint16_t>(value);
    std::memcpy(out, &native, sizeof native);
}

// Writers of the target formats; 16-bit formats are stored as native 16-bit values.
struct WriteRGBA8888 {
    static constexpr int kBytes = 4;
    static void write(const Pixel& p, unsigned char* out) {
        out[0] = static_cast<unsigned char>(p.r);
        out[1] = static_cast<unsigned char>(p.g);
        out[2] = static_cast<unsigned char>(p.b);
        out[3] = static_cast<unsigned char>(p.a);
    }
};
struct WriteRGB888 {
    static constexpr int kBytes = 3;
    static void write(const Pixel& p, unsigned char* out) {
        out[0] = static_cast<unsigned char>(p.r);
        out[1] = static_cast<unsigned char>(p.g);
        out[2] = static_cast<unsigned char>(p.b);
    }
};
struct WriteRGB565 {
    static constexpr int kBytes = 2;
    static void write(const Pixel& p, unsigned char* out) {
        // Red takes bits 15-11, green bits 10-5 and blue bits 4-0, each keeping its top bits.
        // White (255, 255, 255) gives 0xF800 | 0x07E0 | 0x001F = 0xFFFF.
        store16(out, ((p.r & 0xF8) << 8) | ((p.g & 0xFC) << 3) | (p.b >> 3));
    }
};
struct WriteA8 {
    static constexpr int kBytes = 1;
    static void write(const Pixel& p, unsigned char* out) {
        // Only alpha is kept and the colour is dropped, which is why convertFrom allows this
        // writer only for sources that carry alpha.
        out[0] = static_cast<unsigned char>(p.a);
    }
};
struct WriteI8 {
    static constexpr int kBytes = 1;
    static void write(const Pixel& p, unsigned char* out) { out[0] = luminance(p); }
};
struct WriteAI88 {
    static constexpr int kBytes = 2;
    static void write(const Pixel& p, unsigned char* out) {
        out[0] = luminance(p);
        out[1] = static_cast<unsigned char>(p.a);
    }
};
struct WriteRGBA4444 {
    static constexpr int kBytes = 2;
    static void write(const Pixel& p, unsigned char* out) {
        // Keeps the top four bits of each channel: red in bits 15-12, green in 11-8, blue in 7-4
        // and alpha in 3-0.
        store16(out, ((p.r & 0xF0) << 8) | ((p.g & 0xF0) << 4) | (p.b & 0xF0) | (p.a >> 4));
    }
};
struct WriteRGB5A1 {
    static constexpr int kBytes = 2;
    static void write(const Pixel& p, unsigned char* out) {
        // Red, green and blue keep five bits each, in bits 15-11, 10-6 and 5-1. Alpha keeps only
        // its top bit, so 127 becomes 0 and 128 becomes 1.
        store16(out, ((p.r & 0xF8) << 8) | ((p.g & 0xF8) << 3) | ((p.b & 0xF8) >> 2) | (p.a >> 7));
    }
};

template <class Reader, class Writer>
bool convertPixels(const unsigned char* data, ssize_t dataLen, unsigned char** outData,
                   ssize_t* outDataLen) {
    // Whole pixels only, with trailing bytes dropped. For example, 10 bytes of RGB888 make 3
    // pixels, and the spare byte is ignored; converted to RGB565 they give 6 bytes.
    const auto pixels = static_cast<size_t>(dataLen) / Reader::kBytes;
    const size_t length = pixels * Writer::kBytes;
    // At least one byte, so that an empty input still gives a buffer of its own.
    auto* out = static_cast<unsigned char*>(std::malloc(std::max<size_t>(length, 1)));
    if (out == nullptr) {
        logMessage("Texture2D: no memory to convert %zu pixels", pixels);
        return false;
    }
    const unsigned char* in = data;
    unsigned char* dst = out;
    // Both pointers advance by their own pixel sizes, so the source and output strides can differ.
    for (size_t i = 0; i < pixels; ++i) {
        Writer::write(Reader::read(in), dst);
        in += Reader::kBytes;
        dst += Writer::kBytes;
    }
    *outData = out;
    *outDataLen = static_cast<ssize_t>(length);
    return true;
}

// Converts from one source format; false when the pair has no rule (A8 needs a source with
// alpha), with the output untouched.
template <class Reader>
bool convertFrom(const unsigned char* data, ssize_t dataLen, PixelFormat format, bool sourceAlpha,
                 unsigned char** outData, ssize_t* outDataLen, bool* allocated) {
    // The converter is chosen first and called once, so that a pair without a rule can return
    // false before anything is allocated.
    bool (*convert)(const unsigned char*, ssize_t, unsigned char**, ssize_t*) = nullptr;
    switch (format) {
        case PixelFormat::RGBA8888:
            convert = convertPixels<Reader, WriteRGBA8888>;
            break;
        case PixelFormat::RGB888:
            convert = convertPixels<Reader, WriteRGB888>;
            break;
        case PixelFormat::RGB565:
            convert = convertPixels<Reader, WriteRGB565>;
            break;
        case PixelFormat::A8:
            // Alpha-only output from I8 or RGB888 would be meaningless, so it counts as having no
            // rule and the input comes back unchanged.
            convert = sourceAlpha ? convertPixels<Reader, WriteA8> : nullptr;
            break;
        case PixelFormat::I8:
            convert = convertPixels<Reader, WriteI8>;
            break;
        case PixelFormat::AI88:
            convert = convertPixels<Reader, WriteAI88>;
            break;
        case PixelFormat::RGBA4444:
            convert = convertPixels<Reader, WriteRGBA4444>;
            break;
        case PixelFormat::RGB5A1:
            convert = convertPixels<Reader, WriteRGB5A1>;
            break;
        default:
            break;
    }
    if (convert == nullptr) {
        return false;
    }
    *allocated = convert(data, dataLen, outData, outDataLen);
    return true;
}

// True when the configuration reports any one of the four compressed families; the result does not
// depend on which format is being uploaded.
bool supportsAnyCompression() {
    const Configuration* configuration = Configuration::getInstance();
    return configuration->supportsPVRTC() || configuration->supportsETC() ||
           configuration->supportsS3TC() || configuration->supportsATITC();
}

// The unpack alignment for rows of that many bytes.
GLint alignmentForRow(size_t rowBytes) {
    // The largest power of two up to 8 that divides the row length. RGBA8888 rows 3 pixels wide
    // are 12 bytes, which gives 4; RGB888 rows 5 pixels wide are 15 bytes, which gives 1.
    if (rowBytes % 8 == 0) {
        return 8;
    }
    if (rowBytes % 4 == 0) {
        return 4;
    }
    if (rowBytes % 2 == 0) {
        return 2;
    }
    return 1;
}

}  // namespace

// Columns follow PixelFormatInfo: internal format, format, type, bits per pixel, compressed,
// alpha. ETC and the ATC formats have no row, so they are never uploaded.
Texture2D::PixelFormatInfoMap Texture2D::initPixelFormatInfoTable() {
    const GLenum ub = GL_UNSIGNED_BYTE;
    return PixelFormatInfoMap{
        {PixelFormat::BGRA8888, {GL_BGRA_EXT, GL_BGRA_EXT, ub, 32, false, true}},
        {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, ub, 32, false, true}},
        {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PixelFormat::RGB888, {GL_RGB, GL_RGB, ub, 24, false, false}},
        // Holds only alpha, yet counts as a format without it.
        {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, ub, 8, false, false}},
        {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, ub, 8, false, false}},
        {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, ub, 16, false, true}},
        {PixelFormat::PVRTC2,
         {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, false}},
        {PixelFormat::PVRTC2A,
         {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, true}},
        {PixelFormat::PVRTC4,
         {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, false}},
        {PixelFormat::PVRTC4A,
         {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, true}},
        // DXT1 as RGBA, as the software decoder reads its one-bit alpha.
        {PixelFormat::S3TC_DXT1,
         {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, kNoGLEnum, kNoGLEnum, 4, true, true}},
        {PixelFormat::S3TC_DXT3,
         {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, kNoGLEnum, kNoGLEnum, 8, true, true}},
        {PixelFormat::S3TC_DXT5,
         {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, kNoGLEnum, kNoGLEnum, 8, true, true}},
    };
}

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() {
    // A function-local static, built once on first use and shared by every lookup after that.
    static const PixelFormatInfoMap table = initPixelFormatInfoTable();
    return table;
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    // Read only by initWithString, so changing it affects only textures made from text afterwards.
    s_defaultAlphaPixelFormat = format;
}

PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return s_defaultAlphaPixelFormat;
}

PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen) {
    // Nothing converted: the input is handed back as it is.
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    // Returns early for AUTO, for the same format, or for null or negative-length input; the
    // caller keeps using the input it passed.
    if (format == PixelFormat::AUTO || format == originFormat || data == nullptr || dataLen < 0) {
        return originFormat;
    }

    bool allocated = false;
    bool converted = false;
    // Only these four source formats have readers. Any other source, such as BGRA8888 or a
    // compressed one, falls through with the input unchanged.
    switch (originFormat) {
        case PixelFormat::I8:
            converted =
                convertFrom<ReadI8>(data, dataLen, format, false, outData, outDataLen, &allocated);
            break;
        case PixelFormat::AI88:
            converted =
                convertFrom<ReadAI88>(data, dataLen, format, true, outData, outDataLen, &allocated);
            break;
        case PixelFormat::RGB888:
            converted = convertFrom<ReadRGB888>(data, dataLen, format, false, outData, outDataLen,
                                                &allocated);
            break;
        case PixelFormat::RGBA8888:
            converted = convertFrom<ReadRGBA8888>(data, dataLen, format, true, outData, outDataLen,
                                                  &allocated);
            break;
        default:
            break;
    }
    if (!converted) {
        return originFormat;
    }
    // A rule existed but no memory was available. The null output tells callers to stop, since
    // otherwise they would upload or free the input.
    if (!allocated) {
        *outData = nullptr;
        *outDataLen = 0;
        return PixelFormat::NONE;
    }
    return format;
}

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    // Undone in the reverse order of set-up: the program was given after the GL name was made.
    _shaderProgram.reset();
    if (_name != 0) {
        // A command queued and not drawn yet may draw with the texture by its GL name.
        Director* director = Director::getExistingInstance();
        Renderer* renderer = director != nullptr ? director->getRenderer() : nullptr;
        // If the renderer takes the name, it deletes the texture after the queued draws.
        // Otherwise, or when there is no renderer, the texture is deleted at once.
        if (renderer == nullptr || !renderer->deleteTextureWhenRendered(_name)) {
            GLStateCache::deleteTexture(_name);
        }
    }
}

std::string Texture2D::getDescription() const {
    return formatString(
        "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", _name,
        static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), static_cast<double>(_maxS),
        static_cast<double>(_maxT));
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat,
                             int pixelsWide, int pixelsHigh, const Size& /*contentSize*/) {
    MipmapInfo mipmap;
    // GL only reads the level.
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    // MipmapInfo's length is an int, so larger buffers are capped. The cap is still far above any
    // length the check in initWithMipmaps would require.
    mipmap.len = static_cast<int>(std::min<ssize_t>(dataLen, INT32_MAX));
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    // The vertical and horizontal codes are combined with OR into one Device::TextAlign value. For
    // example, CENTER with LEFT gives 0x30 | 1 = 0x31.
    int verticalCode = 0;
    switch (textDefinition.vertAlignment) {
        case TextVAlignment::TOP:
            verticalCode = 0x10;
            break;
        case TextVAlignment::CENTER:
            verticalCode = 0x30;
            break;
        case TextVAlignment::BOTTOM:
            verticalCode = 0x20;
            break;
        default:
            // Any other vertical alignment refuses the text before anything is rasterised.
            return false;
    }
    // Every horizontal alignment other than LEFT and RIGHT uses 3.
    int horizontalCode = 3;
    if (textDefinition.alignment == TextHAlignment::LEFT) {
        horizontalCode = 1;
    } else if (textDefinition.alignment == TextHAlignment::RIGHT) {
        horizontalCode = 2;
    }
    const auto align = static_cast<Device::TextAlign>(verticalCode | horizontalCode);

    // The text is drawn at pixel size; no shadow on this platform.
    const float scale = Director::getInstance()->getContentScaleFactor();
    FontDefinition definition = textDefinition;
    // The font size is truncated after scaling: 12.5 points at scale 2 gives 25, and 12 at scale
    // 1.5 gives 18.
    definition.fontSize = static_cast<int>(definition.fontSize * scale);
    definition.dimensions.width *= scale;
    definition.dimensions.height *= scale;
    definition.strokeSize *= scale;
    definition.shadowEnabled = false;

    int imageWidth = 0;
    int imageHeight = 0;
    bool hasPremultipliedAlpha = false;
    ByteBuffer bitmap = Device::renderTextToBitmap(text, definition, align, imageWidth, imageHeight,
                                                   hasPremultipliedAlpha);
    if (bitmap.isNull()) {
        return false;
    }

    PixelFormat pixelFormat = getDefaultAlphaPixelFormat();
    const unsigned char* outData = bitmap.getBytes();
    ssize_t outLen = bitmap.getSize();
    unsigned char* converted = nullptr;
    // The bitmap is RGBA8888, so that format and AUTO upload it as it is without conversion.
    if (pixelFormat != PixelFormat::RGBA8888 && pixelFormat != PixelFormat::AUTO) {
        pixelFormat = convertDataToFormat(bitmap.getBytes(), bitmap.getSize(),
                                          PixelFormat::RGBA8888, pixelFormat, &converted, &outLen);
        // Null only when memory ran out. A pair without a rule returns the bitmap's own bytes and
        // the format RGBA8888, so the upload goes ahead.
        if (converted == nullptr) {
            return false;
        }
        outData = converted;
    } else {
        pixelFormat = PixelFormat::RGBA8888;
    }

    const bool uploaded =
        initWithData(outData, outLen, pixelFormat, imageWidth, imageHeight,
                     Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    // The converted buffer is freed only when it is a new allocation; the bitmap owns its own
    // bytes.
    if (converted != bitmap.getBytes()) {
        std::free(converted);
    }
    // Set after the upload because initWithMipmaps resets the flag to false.
    _hasPremultipliedAlpha = hasPremultipliedAlpha;
    return uploaded;
}

bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                                int pixelsWide, int pixelsHigh) {
    // These checks return before any GL call, so a refused call leaves an existing texture as it
    // was.
    if (mipmaps == nullptr || mipmapsNum < 1) {
        logMessage("Texture2D: no levels to upload");
        return false;
    }
    const PixelFormatInfoMap& table = getPixelFormatInfoMap();
    const auto row = table.find(pixelFormat);
    if (row == table.end()) {
        logMessage("Texture2D: pixel format %d cannot be uploaded", static_cast<int>(pixelFormat));
        return false;
    }
    const PixelFormatInfo& info = row->second;
    // Checked before the size so that formats the GPU cannot take are reported first.
    if (info.compressed && !supportsAnyCompression()) {
        logMessage("Texture2D: the GPU takes no compressed textures");
        return false;
    }
    if (pixelsWide < 1 || pixelsHigh < 1) {
        logMessage("Texture2D: a texture of %d x %d pixels cannot be made", pixelsWide, pixelsHigh);
        return false;
    }

    // GL reads width × height pixels of an uncompressed level whatever its length, so a shorter
    // level is refused before anything is made (a null level only reserves the storage).
    if (!info.compressed) {
        size_t width = static_cast<size_t>(pixelsWide);
        size_t height = static_cast<size_t>(pixelsHigh);
        for (int i = 0; i < mipmapsNum; ++i) {
            // For example, RGBA8888 at 64 x 32 needs 64 * 32 * 32 / 8 = 8192 bytes for level 0 and
            // 2048 for the next level at 32 x 16.
            const size_t needed = width * height * static_cast<size_t>(info.bpp) / 8;
            if (mipmaps[i].address != nullptr &&
                (mipmaps[i].len < 0 || static_cast<size_t>(mipmaps[i].len) < needed)) {
                logMessage("Texture2D: level %d holds %d bytes, %zu x %zu pixels need %zu", i,
                           mipmaps[i].len, width, height, needed);
                return false;
            }
            width = std::max<size_t>(width >> 1, 1);
            height = std::max<size_t>(height >> 1, 1);
        }
    }

    // With one uncompressed level the rows can use the widest alignment their length allows.
    // Several levels have different row lengths and share one setting, so they use 1, as
    // compressed data does.
    if (!info.compressed && mipmapsNum == 1) {
        const size_t rowBytes = static_cast<size_t>(pixelsWide) * static_cast<size_t>(info.bpp) / 8;
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignmentForRow(rowBytes));
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    // Re-initialising deletes the previous GL texture first, so the object owns at most one name.
    if (_name != 0) {
        GLStateCache::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    GLStateCache::bindTexture2D(_name);

    const bool several = mipmapsNum > 1;
    // With one level the non-mipmap filter is used, because a mipmap filter on a texture with only
    // level 0 leaves it incomplete in GLES 2.
    setFilters(several);
    // Clamping is also the only wrap mode GLES 2 allows for non-power-of-two sizes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // glGetError returns and clears the flag, so reading it here keeps errors from earlier GL
    // calls out of the per-level check below.
    const GLenum pending = glGetError();
    if (pending != GL_NO_ERROR) {
        logMessage("OpenGL error 0x%04X in %s %s %d\n", pending, kUploadSource, kUploadFunction,
                   kUploadLine);
    }

    GLsizei width = pixelsWide;
    GLsizei height = pixelsHigh;
    // Levels are uploaded in order, so level i is given pixelsWide >> i by pixelsHigh >> i, never
    // below 1.
    for (int i = 0; i < mipmapsNum; ++i) {
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0,
                                   mipmaps[i].len, mipmaps[i].address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height,
                         0, info.format, info.type, mipmaps[i].address);
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            // The name stays; a later upload or the destructor deletes it.
            logMessage("Texture2D: GL refused level %d (%d x %d, format %d): error 0x%04X", i,
                       width, height, static_cast<int>(pixelFormat), error);
            return false;
        }
        // For example, 5 x 3 is followed by 2 x 1, then 1 x 1.
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
    }

    // These fields are set only once every level has been accepted; a failed upload leaves them
    // from before.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // initWithString and initWithImage set this flag again after they call here.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = several;
    setGLProgram(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (_name == 0) {
        return false;
    }
    const PixelFormatInfoMap& table = getPixelFormatInfoMap();
    const auto row = table.find(_pixelFormat);
    // glTexSubImage2D needs a GL format and type, which compressed rows do not have, so compressed
    // textures cannot be updated here.
    if (row == table.end() || row->second.compressed || data == nullptr) {
        logMessage("Texture2D: texture %u cannot be updated with %s", _name,
                   data == nullptr ? "no pixels" : "pixels of its format");
        return false;
    }
    const PixelFormatInfo& info = row->second;
    GLStateCache::bindTexture2D(_name);
    // The rows handed in are packed by their own width, not by whatever was uploaded last.
    const size_t rowBytes =
        static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(info.bpp) / 8;
    // A negative width counts as 0 here, so the conversion to size_t cannot wrap.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignmentForRow(rowBytes));
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info.format, info.type,
                    data);
    return true;
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, PixelFormat::AUTO);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (image == nullptr) {
        logMessage("Texture2D: no image to make a texture from");
        return false;
    }
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    // Only the size limit is checked here; the format checks happen later in initWithMipmaps.
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize) {
        logMessage("Texture2D: an image of %d x %d pixels is larger than %d x %d %s", imageWidth,
                   imageHeight, maxTextureSize, maxTextureSize, image->getFilePath().c_str());
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    // Several levels, or one compressed level, are uploaded in the image's own format and `format`
    // is ignored. These paths leave premultiplied alpha false, as initWithMipmaps sets it.
    if (image->getNumberOfMipmaps() > 1) {
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat,
                               imageWidth, imageHeight);
    }
    if (image->isCompressed()) {
        return initWithData(image->getData(), image->getDataLen(), renderFormat, imageWidth,
                            imageHeight, Size(imageWidth, imageHeight));
    }

    // With AUTO or NONE the target equals the source, so convertDataToFormat hands the image's
    // bytes back unchanged.
    const PixelFormat target =
        format == PixelFormat::AUTO || format == PixelFormat::NONE ? renderFormat : format;
    unsigned char* converted = nullptr;
    ssize_t convertedLen = 0;
    const PixelFormat resultFormat = convertDataToFormat(
        image->getData(), image->getDataLen(), renderFormat, target, &converted, &convertedLen);
    // A null result for non-null data means the allocation failed. When the image has no data, the
    // null output passes on and the upload only reserves storage.
    if (converted == nullptr && image->getData() != nullptr) {
        return false;
    }
    const bool uploaded = initWithData(converted, convertedLen, resultFormat, imageWidth,
                                       imageHeight, Size(imageWidth, imageHeight));
    // The converted buffer is freed only when it is a new allocation; the image keeps ownership of
    // its own data.
    if (converted != image->getData()) {
        std::free(converted);
    }
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return uploaded;
}

void Texture2D::setAliasTexParameters() {
    setAntialias(false);
}

void Texture2D::setAntiAliasTexParameters() {
    setAntialias(true);
}

void Texture2D::setAntialias(bool enabled) {
    // Returning early when the choice is unchanged avoids binding the texture and calling
    // glTexParameteri again.
    if (_antialiasEnabled == enabled) {
        return;
    }
    _antialiasEnabled = enabled;
    // Without a GL name the choice is only recorded, and initWithMipmaps applies it through
    // setFilters at the next upload.
    if (_name != 0) {
        GLStateCache::bindTexture2D(_name);
        setFilters(_hasMipmaps);
    }
}

void Texture2D::setFilters(bool mipmaps) const {
    if (_antialiasEnabled) {
        // Mipmapped textures use the nearest level with linear sampling inside it. With one level
        // the plain filter is used, for the reason given in initWithMipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
}

unsigned int Texture2D::getBitsPerPixelForFormat() const {
    const PixelFormatInfoMap& table = getPixelFormatInfoMap();
    const auto row = table.find(_pixelFormat);
    // Formats without a table row, such as AUTO, NONE, ETC and the ATC formats, give 0.
    return row != table.end() ? static_cast<unsigned int>(row->second.bpp) : 0;
}

Size Texture2D::getContentSize() const {
    // For example, 200 x 100 pixels at a content scale factor of 2 gives 100 x 50 points.
    return _contentSize / Director::getInstance()->getContentScaleFactor();
}

void Texture2D::setGLProgram(GLProgram* program) {
    _shaderProgram = program;
}

}  // namespace engine
