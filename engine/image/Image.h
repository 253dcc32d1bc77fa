#pragma once

#include <sys/types.h>

#include <string>

#include "engine/core/Ref.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

struct TGARecord;

/// One level of a texture: its bytes (inside the image's data or a buffer of its own) and their
/// count.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

/// The pixels of one image file, decoded from PNG, JPEG, TIFF, WebP or TGA, or the levels of a GPU
/// texture container (PVR, PKM, DDS, KTX; decoded in software when the GPU cannot take them),
/// also when gzip- or CCZ-packed, ready to become a texture. Loaded once, then only read.
class Image : public Ref {
public:
    /// What the bytes were recognised as. 9 is not used.
    enum class Format {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10,
    };

    /// Longest side, in pixels, that a file may announce; larger headers are refused before
    /// anything is allocated.
    static constexpr unsigned int kMaxSide = 16384;
    /// Levels an image can describe.
    static constexpr int kMaxMipmaps = 16;

    Image();
    ~Image() override;

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    /// Resolves the name through the file utilities' search folders, reads the whole file and
    /// decodes it.
    bool initWithImageFile(const std::string& path);
    /// Reads and decodes a file whose path is already full; touches no state of the file
    /// utilities, so the texture loader thread may call it.
    bool initWithImageFileThreadSafe(const std::string& fullPath);
    /// Unpacks gzip or CCZ, recognises the format and decodes the bytes. The bytes stay the
    /// caller's.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    /// Copies width × height RGBA8888 pixels; false when `dataLen` is shorter than that or a side
    /// is 0. `bitsPerComponent` is not used.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    /// The format the first bytes say; UNKNOWN when no signature matches.
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

    /// Whether the render format is a GPU-compressed one.
    bool isCompressed() const;

    /// Whether PVR version 2 files hold premultiplied colours (they cannot say so themselves).
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    /// The format a PVR surface is kept in: ETC and the PVRTC formats become RGB888 and RGBA8888
    /// when the GPU cannot take them (they are then decoded in software); others are unchanged.
    static Texture2D::PixelFormat getPVRFallbackFormat(Texture2D::PixelFormat format);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    Texture2D::PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

protected:
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    /// Takes over the record's pixels when their depth suits the image type.
    bool initWithTGAData(TGARecord* record);

    /// A PVR container of either version.
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    /// A PVR version 2 container; false without a word when the tag is not there.
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    /// A PVR version 3 container.
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    /// A PKM file of ETC1 blocks, decoded to RGB888.
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    /// A DDS file of DXT1, DXT3 or DXT5 levels.
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    /// A KTX file of ATC levels.
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);

    /// Multiplies the colour channels of RGBA8888 data by alpha.
    void premultipliedAlpha();

    unsigned char* _data;
    ssize_t _dataLen;
    int _width;
    int _height;
    /// The levels own buffers of their own, and data points at level 0.
    bool _unpack;
    Format _fileType;
    Texture2D::PixelFormat _renderFormat;
    MipmapInfo _mipmaps[kMaxMipmaps];
    int _numberOfMipmaps;
    bool _hasPremultipliedAlpha;
    std::string _filePath;

    static bool s_PVRHaveAlphaPremultiplied;

private:
    struct PVRFormatTables;
    struct PVRSurface;
    struct BlockSurface;

    /// The version 2 and 3 pixel tables, built on first use.
    static const PVRFormatTables& initPVRFormatTables();
    /// Lays out, checks and keeps (or decodes) the levels of a PVR surface.
    bool loadPVRLevels(const char* kind, const PVRSurface& surface);
    /// Lays out, checks and keeps (or decodes) the levels of a DDS or KTX surface.
    bool loadBlockLevels(const char* kind, const BlockSurface& surface);

    /// Reads the file at fullPath and decodes it; log lines call it by name.
    bool readImageFile(const std::string& fullPath, const std::string& name);
    /// The file this image is read from, quoted, or "from memory", as log lines name it.
    std::string sourceName() const;
    /// Logs why the bytes of this image could not be decoded, in one line with what the
    /// decoding library said of them when it said anything, and answers false.
    bool fail(const char* format, const char* reason, const char* libraryWords = nullptr) const;
    /// Logs, in one line, the warnings a library gave on data it still decoded; nothing when it
    /// gave none.
    void noteWarnings(const char* format, const char* libraryWords) const;
};

}  // namespace engine
