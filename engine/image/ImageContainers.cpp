// The GPU texture containers of engine::Image: PVR (versions 2 and 3), PKM, DDS and KTX. Levels
// the GPU can take are kept in one copy of the file's bytes; the others are decoded once, here.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/core/Configuration.h"
#include "engine/image/ATITC.h"
#include "engine/image/ETC1.h"
#include "engine/image/Image.h"
#include "engine/image/PVRTC.h"
#include "engine/image/S3TC.h"
#include "engine/io/StringUtils.h"

namespace engine {

using PixelFormat = Texture2D::PixelFormat;

namespace {

// The version 2 tag is read at offset 44, inside these 52 bytes, and level data starts right after
// them in both versions (version 3 also skips metadata first).
constexpr size_t kPVRHeaderLength = 52;
// The first little-endian word of a version 3 file is compared with this value, both to pick the
// loader and to accept the header.
constexpr uint32_t kPVRv3Version = 0x03525650;
// The four-character code read at offset 84 lies inside this header, so a file of at least 128
// bytes always has it.
constexpr size_t kDDSHeaderLength = 128;
// The key/value length is read at offset 60, the last word of this header.
constexpr size_t kKTXHeaderLength = 64;
// Each KTX level is preceded by its byte count.
constexpr size_t kKTXSizeFieldLength = 4;

// Assembles four bytes lowest first whatever the host byte order, e.g. bytes 01 02 03 04 give
// 0x04030201; the caller must have four readable bytes.
uint32_t readLE32(const unsigned char* bytes) {
    return bytes[0] | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Clearing the lowest set bit leaves zero only for powers of two: 8 & 7 is 0, 6 & 5 is 4; 0 is
// excluded because 0 - 1 wraps and the mask test would pass.
bool isPowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// Both 0 and anything above kMaxSide are refused, so 16384 passes and 16385 does not; loaders call
// this before sizing any buffer.
bool sideInRange(uint32_t side) {
    return side > 0 && side <= Image::kMaxSide;
}

// These four formats have their level sizes counted by the PVRTC helper, need power-of-two sides
// and may be decoded in software.
bool isPVRTC(PixelFormat format) {
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A ||
           format == PixelFormat::PVRTC4 || format == PixelFormat::PVRTC4A;
}

// The result is passed as the last argument to the PVRTC size and decode helpers.
bool isPVRTC2(PixelFormat format) {
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A;
}

// Where one level lies in a container's level data, and its size in pixels.
struct LevelPlan {
    // Byte offset from the start of the container's level data, not from the start of the file.
    size_t offset;
    // Byte count of the level as stored, before any software decoding.
    size_t size;
    unsigned int width;
    unsigned int height;
};

// Halves a side for the next level but never below 1, e.g. 5 gives 2 and 1 stays 1, so non-square
// chains keep going until both sides are 1.
unsigned int halve(unsigned int side) {
    return side > 1 ? side / 2 : 1;
}

}  // namespace

// Maps header codes to engine pixel formats: version 2 by the low byte of its flags word, version
// 3 by its 64-bit pixel format.
struct Image::PVRFormatTables {
    std::map<uint32_t, PixelFormat> version2;
    std::map<uint64_t, PixelFormat> version3;
};

// Everything loadPVRLevels needs, filled by the version 2 or version 3 header reader so both share
// one level loader.
struct Image::PVRSurface {
    // What the file holds, and what the image keeps.
    PixelFormat format;
    PixelFormat renderFormat;
    unsigned int width;
    unsigned int height;
    const unsigned char* levels;
    // Bytes from `levels` to the end of the file; no level may reach past this.
    size_t available;
    // Version 2 reads levels while their offset is below this length; version 3 reads `count`.
    size_t dataLength;
    unsigned int count;
};

// Everything loadBlockLevels needs, filled by the DDS or KTX reader so both share one level
// loader.
struct Image::BlockSurface {
    unsigned int width;
    unsigned int height;
    const unsigned char* levels;
    size_t available;
    unsigned int count;
    // Bytes per block of the format, passed to getBlockDataSize to size each level.
    size_t blockBytes;
    // Bytes between the end of one level and the start of the next.
    size_t levelGap;
    // The GPU's format when it takes the blocks; NONE to decode them.
    PixelFormat hardwareFormat;
    // A captureless lambda in each reader converts to this pointer and casts `kind` back to its
    // decoder's flag type, so one pointer type serves S3TC and ATITC alike.
    bool (*decode)(const unsigned char* blocks, size_t length, unsigned char* rgba,
                   unsigned int width, unsigned int height, int kind);
    int kind;
};

// The tables are a function-local static, built once on the first call and shared by every later
// call and image.
const Image::PVRFormatTables& Image::initPVRFormatTables() {
    static const PVRFormatTables tables{
        {
            {0x10, PixelFormat::RGBA4444},
            {0x11, PixelFormat::RGB5A1},
            {0x12, PixelFormat::RGBA8888},
            {0x13, PixelFormat::RGB565},
            {0x15, PixelFormat::RGB888},
            {0x16, PixelFormat::I8},
            {0x17, PixelFormat::AI88},
            {0x18, PixelFormat::PVRTC2A},
            {0x19, PixelFormat::PVRTC4A},
            {0x1A, PixelFormat::BGRA8888},
            {0x1B, PixelFormat::A8},
        },
        {
            // Uncompressed formats: the channel letters in the low word, their bits in the high.
            {0x0808080861726762ull, PixelFormat::BGRA8888},
            {0x0808080861626772ull, PixelFormat::RGBA8888},
            {0x0404040461626772ull, PixelFormat::RGBA4444},
            {0x0105050561626772ull, PixelFormat::RGB5A1},
            {0x0005060500626772ull, PixelFormat::RGB565},
            {0x0008080800626772ull, PixelFormat::RGB888},
            {0x0000000800000061ull, PixelFormat::A8},
            {0x000000080000006Cull, PixelFormat::I8},
            {0x000008080000616Cull, PixelFormat::AI88},
            {0, PixelFormat::PVRTC2},
            {1, PixelFormat::PVRTC2A},
            {2, PixelFormat::PVRTC4},
            {3, PixelFormat::PVRTC4A},
            {6, PixelFormat::ETC},
        },
    };
    // Keys not in a table are refused by the caller with the code in the log line.
    return tables;
}

// The configuration is asked on every call, so the answer follows whatever support it reports at
// that moment.
PixelFormat Image::getPVRFallbackFormat(PixelFormat format) {
    const Configuration* configuration = Configuration::getInstance();
    if (format == PixelFormat::ETC && !configuration->supportsETC()) {
        return PixelFormat::RGB888;
    }
    if (isPVRTC(format) && !configuration->supportsPVRTC()) {
        return PixelFormat::RGBA8888;
    }
    return format;
}

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    const auto length = static_cast<size_t>(dataLen);
    // Version 2 is recognised by its tag at offset 44; a file without it goes straight to the
    // version 3 reader, which logs the failure when the first word does not match either.
    const bool version2 = length >= kPVRHeaderLength && memcmp(data + 44, "PVR!", 4) == 0;
    if (version2) {
        if (initWithPVRv2Data(data, dataLen)) {
            return true;
        }
        // The version 2 loader said why; only a file that is also version 3 gets another try.
        if (readLE32(data) != kPVRv3Version) {
            return false;
        }
    }
    return initWithPVRv3Data(data, dataLen);
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    const auto length = static_cast<size_t>(dataLen);
    if (length < kPVRHeaderLength || memcmp(data + 44, "PVR!", 4) != 0) {
        return false;
    }
    // Version 2 headers carry no premultiplied flag, so the process-wide setting decides it.
    _hasPremultipliedAlpha = s_PVRHaveAlphaPremultiplied;

    const Configuration* configuration = Configuration::getInstance();
    // Version 2 stores height before width.
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    // Only when the GPU lacks non-power-of-two support are such sizes refused here; PVRTC sizes
    // are checked again in loadPVRLevels whatever the GPU.
    if (!configuration->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        return fail("PVR",
                    formatString("%u x %u is not a power of two in each direction and the GPU "
                                 "takes no other sizes",
                                 width, height)
                        .c_str());
    }
    // Only the low byte of the flags word names the pixel type; the higher bits are ignored here.
    const uint32_t pixelType = readLE32(data + 16) & 0xFF;
    const auto& table = initPVRFormatTables().version2;
    const auto entry = table.find(pixelType);
    if (entry == table.end()) {
        return fail("PVR", formatString("unknown version 2 pixel type 0x%02X", pixelType).c_str());
    }
    PVRSurface surface{};
    surface.format = entry->second;
    surface.renderFormat = getPVRFallbackFormat(surface.format);
    surface.width = width;
    surface.height = height;
    surface.levels = data + kPVRHeaderLength;
    surface.available = length - kPVRHeaderLength;
    // Version 2 has no level count: loadPVRLevels keeps reading levels until their offsets reach
    // this length.
    surface.dataLength = readLE32(data + 20);
    // A count of 0 tells loadPVRLevels to bound the levels by dataLength instead.
    surface.count = 0;
    return loadPVRLevels("PVR", surface);
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    const auto length = static_cast<size_t>(dataLen);
    if (length < kPVRHeaderLength || readLE32(data) != kPVRv3Version) {
        return fail("PVR", "neither a version 2 nor a version 3 header");
    }
    // The word at offset 12 becomes the high half and the word at 8 the low half; e.g. a low word
    // of 2 with a high word of 0 gives key 2, which the table maps to PVRTC4.
    const uint64_t pixelFormat =
        (static_cast<uint64_t>(readLE32(data + 12)) << 32) | readLE32(data + 8);
    const auto& table = initPVRFormatTables().version3;
    const auto entry = table.find(pixelFormat);
    if (entry == table.end()) {
        return fail("PVR", formatString("unknown version 3 pixel format 0x%016llX",
                                        static_cast<unsigned long long>(pixelFormat))
                               .c_str());
    }
    // Bit value 2 of the flags word sets the flag; when it is clear the flag is left as it was.
    if (readLE32(data + 4) & 2) {
        _hasPremultipliedAlpha = true;
    }
    const uint32_t metadataLength = readLE32(data + 48);
    // The length was already checked to be at least the header, so the subtraction cannot wrap;
    // metadata exactly filling the rest passes and then fails later for want of level data.
    if (metadataLength > length - kPVRHeaderLength) {
        return fail(
            "PVR", formatString("%u bytes of metadata run past the end of the file", metadataLength)
                       .c_str());
    }
    PVRSurface surface{};
    surface.format = entry->second;
    surface.renderFormat = getPVRFallbackFormat(surface.format);
    // Version 3 keeps width at offset 28 and height at 24.
    surface.width = readLE32(data + 28);
    surface.height = readLE32(data + 24);
    surface.levels = data + kPVRHeaderLength + metadataLength;
    surface.available = length - kPVRHeaderLength - metadataLength;
    surface.count = readLE32(data + 44);
    // Zero levels or more than the fixed mipmap array holds are refused rather than trimmed.
    if (surface.count == 0 || surface.count > kMaxMipmaps) {
        return fail("PVR", formatString("%u levels announced; 1 to %d can be read", surface.count,
                                        kMaxMipmaps)
                               .c_str());
    }
    return loadPVRLevels("PVR", surface);
}

// Nothing in the image changes until every level is measured and kept or decoded, so a refused
// file leaves the image's data, size and levels as they were.
bool Image::loadPVRLevels(const char* kind, const PVRSurface& surface) {
    if (!sideInRange(surface.width) || !sideInRange(surface.height)) {
        return fail(
            kind,
            formatString("size %u x %u is out of range", surface.width, surface.height).c_str());
    }
    // The check is on the stored format, which the fallback never changes for BGRA8888.
    if (surface.format == PixelFormat::BGRA8888 &&
        !Configuration::getInstance()->supportsBGRA8888()) {
        return fail(kind, "the GPU takes no BGRA8888 textures");
    }
    // The row both proves the render format can become a texture and supplies bits per pixel for
    // uncompressed level sizes.
    const Texture2D::PixelFormatInfoMap& formats = Texture2D::getPixelFormatInfoMap();
    const auto row = formats.find(surface.renderFormat);
    if (row == formats.end()) {
        return fail(kind, formatString("pixel format %d cannot become a texture",
                                       static_cast<int>(surface.renderFormat))
                              .c_str());
    }
    const bool pvrtc = isPVRTC(surface.format);
    if (pvrtc && (!isPowerOfTwo(surface.width) || !isPowerOfTwo(surface.height))) {
        return fail(kind, formatString("PVRTC size %u x %u is not a power of two in each "
                                       "direction",
                                       surface.width, surface.height)
                              .c_str());
    }
    const bool etc = surface.format == PixelFormat::ETC;
    // A render format differing from the stored one means getPVRFallbackFormat found no GPU
    // support, so these levels are decoded here.
    const bool softwarePVRTC = pvrtc && surface.renderFormat != surface.format;
    const bool softwareETC = etc && surface.renderFormat != surface.format;

    // Exact level sizes: a level either lies whole in the data or the file is refused.
    LevelPlan plan[kMaxMipmaps];
    int count = 0;
    // Version 2 may not read past either its announced data length or the file; version 3 is
    // bounded by the file alone.
    const size_t end =
        surface.count > 0 ? surface.available : std::min(surface.dataLength, surface.available);
    size_t offset = 0;
    unsigned int width = surface.width;
    unsigned int height = surface.height;
    while (surface.count > 0 ? static_cast<unsigned int>(count) < surface.count
                             : offset < surface.dataLength) {
        // Only reachable for version 2, whose data length can describe more levels than the array
        // holds.
        if (count == kMaxMipmaps) {
            return fail(kind, formatString("more than %d levels", kMaxMipmaps).c_str());
        }
        size_t size = 0;
        if (pvrtc) {
            size = getPVRTCDataSize(width, height, isPVRTC2(surface.format));
        } else if (etc) {
            size = getETC1DataSize(width, height);
        } else {
            // Uncompressed sizes come from bits per pixel, e.g. RGBA8888 at 32 bits: 4 x 2 is 32
            // bytes, then 2 x 1 is 8 and 1 x 1 is 4; with a version 2 data length of 44 the loop
            // stops after those three.
            size = static_cast<size_t>(width) * height * static_cast<size_t>(row->second.bpp) / 8;
        }
        // Each accepted level keeps offset at or below end, so end - offset cannot wrap.
        if (size > end - offset) {
            return fail(kind, formatString("level %d (%u x %u) needs %zu bytes, %zu are left",
                                           count, width, height, size, end - offset)
                                  .c_str());
        }
        plan[count++] = LevelPlan{offset, size, width, height};
        offset += size;
        width = halve(width);
        height = halve(height);
    }
    // Version 2 with a data length of 0 reaches here without reading any level.
    if (count == 0) {
        return fail(kind, "no level data");
    }

    MipmapInfo levels[kMaxMipmaps];
    unsigned char* copy = nullptr;
    if (softwarePVRTC || softwareETC) {
        // PVRTC decodes to four bytes per pixel (RGBA8888) and ETC to three (RGB888), matching the
        // fallback formats.
        const size_t bytesPerPixel = softwarePVRTC ? 4 : 3;
        for (int i = 0; i < count; ++i) {
            const LevelPlan& level = plan[i];
            const size_t bytes = static_cast<size_t>(level.width) * level.height * bytesPerPixel;
            auto* pixels = static_cast<unsigned char*>(malloc(bytes));
            // decodeETC1 reports success as 0 while decodePVRTC reports it as true; the ETC call
            // writes three channels with a row stride of width x 3.
            const bool decoded =
                pixels != nullptr &&
                (softwarePVRTC ? decodePVRTC(surface.levels + level.offset, level.size, level.width,
                                             level.height, pixels, isPVRTC2(surface.format))
                               : decodeETC1(surface.levels + level.offset, level.size, pixels,
                                            level.width, level.height, 3, level.width * 3) == 0);
            if (!decoded) {
                free(pixels);
                // Earlier levels were kept only in the local array, so freeing them here leaves no
                // buffer reachable from the image.
                for (int j = 0; j < i; ++j) {
                    free(levels[j].address);
                }
                return fail(kind, pixels == nullptr
                                      ? "out of memory"
                                      : formatString("level %d does not decode", i).c_str());
            }
            levels[i].address = pixels;
            levels[i].len = static_cast<int>(bytes);
        }
    } else {
        // One copy of the levels; each level points into it.
        copy = static_cast<unsigned char*>(malloc(offset));
        if (copy == nullptr) {
            return fail(kind, "out of memory");
        }
        memcpy(copy, surface.levels, offset);
        for (int i = 0; i < count; ++i) {
            levels[i].address = copy + plan[i].offset;
            levels[i].len = static_cast<int>(plan[i].size);
        }
    }

    // Only the first count entries are overwritten; later entries of the member array keep their
    // old values.
    std::copy(levels, levels + count, _mipmaps);
    _numberOfMipmaps = count;
    // Decoded levels each own a buffer, so the image's data is just level 0's buffer and its
    // length level 0's length; a shared copy is the data itself.
    _unpack = copy == nullptr;
    _data = copy != nullptr ? copy : levels[0].address;
    _dataLen = copy != nullptr ? static_cast<ssize_t>(offset) : levels[0].len;
    _width = static_cast<int>(surface.width);
    _height = static_cast<int>(surface.height);
    _renderFormat = surface.renderFormat;
    return true;
}

// Only the single level the header describes is decoded, always into RGB888, whether or not the
// GPU takes ETC.
bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    const auto length = static_cast<size_t>(dataLen);
    if (length < kPKMHeaderLength || !isValidPKMHeader(data)) {
        return fail("PKM", "invalid header");
    }
    const unsigned int width = getPKMWidth(data);
    const unsigned int height = getPKMHeight(data);
    if (!sideInRange(width) || !sideInRange(height)) {
        return fail("PKM", formatString("size %u x %u is out of range", width, height).c_str());
    }
    const size_t needed = getETC1DataSize(width, height);
    // The length is at least the header here, so the subtraction cannot wrap; extra bytes after
    // the blocks are allowed.
    if (length - kPKMHeaderLength < needed) {
        return fail("PKM", formatString("%u x %u pixels need %zu bytes of blocks, %zu are there",
                                        width, height, needed, length - kPKMHeaderLength)
                               .c_str());
    }
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    auto* pixels = static_cast<unsigned char*>(malloc(bytes));
    if (pixels == nullptr) {
        return fail("PKM", "out of memory");
    }
    // A nonzero result means failure; the buffer is freed before the image is touched.
    if (decodeETC1(data + kPKMHeaderLength, length - kPKMHeaderLength, pixels, width, height, 3,
                   width * 3) != 0) {
        free(pixels);
        return fail("PKM", "the blocks do not decode");
    }
    _data = pixels;
    _dataLen = static_cast<ssize_t>(bytes);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGB888;
    return true;
}

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    const auto length = static_cast<size_t>(dataLen);
    if (length < kDDSHeaderLength) {
        return fail("DDS", formatString("%zu bytes are shorter than the %zu-byte header", length,
                                        kDDSHeaderLength)
                               .c_str());
    }
    BlockSurface surface{};
    // DDS stores height at offset 12 before width at 16.
    surface.height = readLE32(data + 12);
    surface.width = readLE32(data + 16);
    // A level count of 0 is read as one level.
    surface.count = std::max<uint32_t>(readLE32(data + 28), 1);
    surface.levels = data + kDDSHeaderLength;
    surface.available = length - kDDSHeaderLength;
    surface.levelGap = 0;
    // Support is asked first, but the hardware format is set by the code below and only then
    // cleared, so the four-character code is checked either way.
    const bool hardware = Configuration::getInstance()->supportsS3TC();
    const unsigned char* code = data + 84;
    if (memcmp(code, "DXT1", 4) == 0) {
        surface.blockBytes = 8;
        surface.hardwareFormat = PixelFormat::S3TC_DXT1;
        surface.kind = static_cast<int>(S3TCDecodeFlag::DXT1);
    } else if (memcmp(code, "DXT3", 4) == 0) {
        surface.blockBytes = 16;
        surface.hardwareFormat = PixelFormat::S3TC_DXT3;
        surface.kind = static_cast<int>(S3TCDecodeFlag::DXT3);
    } else if (memcmp(code, "DXT5", 4) == 0) {
        surface.blockBytes = 16;
        surface.hardwareFormat = PixelFormat::S3TC_DXT5;
        surface.kind = static_cast<int>(S3TCDecodeFlag::DXT5);
    } else {
        // Unknown codes are logged as hex bytes rather than as text.
        return fail("DDS", formatString("unknown four-character code %02X %02X %02X %02X", code[0],
                                        code[1], code[2], code[3])
                               .c_str());
    }
    // With hardwareFormat NONE, loadBlockLevels decodes every level to RGBA8888.
    if (!hardware) {
        surface.hardwareFormat = PixelFormat::NONE;
    }
    surface.decode = [](const unsigned char* blocks, size_t blocksLength, unsigned char* rgba,
                        unsigned int width, unsigned int height, int kind) {
        return decodeS3TC(blocks, blocksLength, rgba, width, height,
                          static_cast<S3TCDecodeFlag>(kind));
    };
    return loadBlockLevels("DDS", surface);
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    const auto length = static_cast<size_t>(dataLen);
    if (length < kKTXHeaderLength) {
        return fail("KTX", formatString("%zu bytes are shorter than the %zu-byte header", length,
                                        kKTXHeaderLength)
                               .c_str());
    }
    // The internal format picks block size and decoder flag below; three values are accepted and
    // any other is refused.
    const uint32_t internalFormat = readLE32(data + 28);
    const size_t keyValueLength = readLE32(data + 60);
    // The first level starts after the header, the key/value data and that level's own size field.
    const size_t firstLevel = kKTXHeaderLength + keyValueLength + kKTXSizeFieldLength;
    if (firstLevel > length) {
        return fail("KTX", formatString("%zu bytes of key/value data run past the end of the file",
                                        keyValueLength)
                               .c_str());
    }
    BlockSurface surface{};
    surface.width = readLE32(data + 36);
    surface.height = readLE32(data + 40);
    // As in DDS, a level count of 0 is read as one level.
    surface.count = std::max<uint32_t>(readLE32(data + 56), 1);
    surface.levels = data + firstLevel;
    surface.available = length - firstLevel;
    // Each later level is preceded by a size field; it is skipped, not read, since level sizes are
    // computed from the block size.
    surface.levelGap = kKTXSizeFieldLength;
    const bool hardware = Configuration::getInstance()->supportsATITC();
    switch (internalFormat) {
        case 0x8C92:
            surface.blockBytes = 8;
            surface.hardwareFormat = PixelFormat::ATC_RGB;
            surface.kind = static_cast<int>(ATITCDecodeFlag::ATC_RGB);
            break;
        case 0x8C93:
            surface.blockBytes = 16;
            surface.hardwareFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
            surface.kind = static_cast<int>(ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
            break;
        case 0x87EE:
            surface.blockBytes = 16;
            surface.hardwareFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
            surface.kind = static_cast<int>(ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
            break;
        default:
            return fail("KTX",
                        formatString("unknown internal format 0x%04X", internalFormat).c_str());
    }
    if (!hardware) {
        surface.hardwareFormat = PixelFormat::NONE;
    }
    surface.decode = [](const unsigned char* blocks, size_t blocksLength, unsigned char* rgba,
                        unsigned int width, unsigned int height, int kind) {
        return decodeATITC(blocks, blocksLength, rgba, width, height,
                           static_cast<ATITCDecodeFlag>(kind));
    };
    return loadBlockLevels("KTX", surface);
}

// The image's fields are written only after the single allocation succeeds, and nothing can fail
// after that, so a refused file leaves the image as it was.
bool Image::loadBlockLevels(const char* kind, const BlockSurface& surface) {
    if (!sideInRange(surface.width) || !sideInRange(surface.height)) {
        return fail(
            kind,
            formatString("size %u x %u is out of range", surface.width, surface.height).c_str());
    }
    // Counts above the array size are refused rather than trimmed.
    if (surface.count > static_cast<unsigned int>(kMaxMipmaps)) {
        return fail(kind, formatString("%u levels announced; at most %d can be read", surface.count,
                                       kMaxMipmaps)
                              .c_str());
    }
    // Levels until the count or the first 1 x 1 level; each must lie whole in the data.
    LevelPlan plan[kMaxMipmaps];
    int count = 0;
    size_t offset = 0;
    size_t decodedBytes = 0;
    unsigned int width = surface.width;
    unsigned int height = surface.height;
    // Reading stops at the count or once a 1 x 1 level is planned, e.g. 8 x 4 with a count of 5
    // gives 8 x 4, 4 x 2, 2 x 1 and 1 x 1, then stops.
    while (static_cast<unsigned int>(count) < surface.count &&
           (count == 0 || plan[count - 1].width > 1 || plan[count - 1].height > 1)) {
        const size_t size = getBlockDataSize(width, height, surface.blockBytes);
        // Adding the level gap can push offset past the data, so that is tested first to keep the
        // subtraction from wrapping.
        if (offset > surface.available || size > surface.available - offset) {
            return fail(
                kind, formatString(
                          "level %d (%u x %u) needs %zu bytes, %zu are left", count, width, height,
                          size, offset > surface.available ? size_t{0} : surface.available - offset)
                          .c_str());
        }
        plan[count++] = LevelPlan{offset, size, width, height};
        // Room each level needs once decoded to RGBA8888, e.g. 8 x 4 down to 1 x 1 gives 128 + 32
        // + 8 + 4 = 172 bytes.
        decodedBytes += static_cast<size_t>(width) * height * 4;
        offset += size + surface.levelGap;
        width = halve(width);
        height = halve(height);
    }
    // The count is at least 1 and the first pass either plans a level or fails, so there is always
    // a last level here.
    const LevelPlan& last = plan[count - 1];
    // The span ends at the last level's data, so it leaves out the gap after it, while gaps
    // between levels are copied and skipped through the planned offsets.
    const size_t span = last.offset + last.size;

    unsigned char* bytes = nullptr;
    if (surface.hardwareFormat != PixelFormat::NONE) {
        // One copy of the levels; each level points into it.
        bytes = static_cast<unsigned char*>(malloc(span));
        if (bytes == nullptr) {
            return fail(kind, "out of memory");
        }
        memcpy(bytes, surface.levels, span);
        for (int i = 0; i < count; ++i) {
            _mipmaps[i].address = bytes + plan[i].offset;
            _mipmaps[i].len = static_cast<int>(plan[i].size);
        }
        _dataLen = static_cast<ssize_t>(span);
        _renderFormat = surface.hardwareFormat;
    } else {
        // The buffer starts zeroed; decoded levels are packed back to back in planned order.
        bytes = static_cast<unsigned char*>(calloc(decodedBytes, 1));
        if (bytes == nullptr) {
            return fail(kind, "out of memory");
        }
        size_t decodedOffset = 0;
        for (int i = 0; i < count; ++i) {
            const LevelPlan& level = plan[i];
            const size_t levelBytes = static_cast<size_t>(level.width) * level.height * 4;
            // Every level was measured against the data above, so decoding cannot run short.
            surface.decode(surface.levels + level.offset, level.size, bytes + decodedOffset,
                           level.width, level.height, surface.kind);
            // Each level points into the one buffer, so the image's data owns all of them.
            _mipmaps[i].address = bytes + decodedOffset;
            _mipmaps[i].len = static_cast<int>(levelBytes);
            decodedOffset += levelBytes;
        }
        _dataLen = static_cast<ssize_t>(decodedBytes);
        _renderFormat = PixelFormat::RGBA8888;
    }
    _data = bytes;
    _numberOfMipmaps = count;
    _width = static_cast<int>(surface.width);
    _height = static_cast<int>(surface.height);
    return true;
}

}  // namespace engine
