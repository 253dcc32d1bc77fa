#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <map>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/math/Size.h"

namespace engine {

class GLProgram;
class Image;
struct MipmapInfo;
struct FontDefinition;

/// One GL texture object and the facts the renderer and the nodes need about it.
class Texture2D : public Ref {
public:
    /// The layout of pixel data, in memory and on the GPU.
    enum class PixelFormat {
        NONE = -1,
        AUTO = 0,
        BGRA8888,
        RGBA8888,
        RGB888,
        RGB565,
        A8,
        I8,
        AI88,
        RGBA4444,
        RGB5A1,
        PVRTC4,
        PVRTC4A,
        PVRTC2,
        PVRTC2A,
        ETC,
        S3TC_DXT1,
        S3TC_DXT3,
        S3TC_DXT5,
        ATC_RGB,
        ATC_EXPLICIT_ALPHA,
        ATC_INTERPOLATED_ALPHA,
    };

    /// How GL is told about one pixel format. Compressed formats have no GL format or type
    /// (both are (GLenum)-1).
    struct PixelFormatInfo {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
        int bpp;
        bool compressed;
        bool alpha;
    };

    using PixelFormatInfoMap = std::map<PixelFormat, PixelFormatInfo>;

    /// The formats a texture can be made in; a format without a row is never uploaded.
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    /// The format text textures are converted to (AUTO keeps the rasteriser's RGBA8888).
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    /// Converts pixels of `originFormat` to `format` in one pass into a new malloc'ed buffer and
    /// answers `format`. When there is nothing to convert (AUTO, the same format, or a pair
    /// without a rule) the input itself and its length are handed back with `originFormat`; the
    /// caller frees the output only when it is not the input. NONE, with null output, when the
    /// buffer cannot be allocated.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);

    Texture2D();
    ~Texture2D() override;

    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    virtual std::string getDescription() const;

    /// One level of width × height pixels; `contentSize` is not used.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    /// Uploads the levels (each half the size of the one before, never below 1) as a new GL
    /// texture. False for a format without a table row, a compressed format the GPU cannot take,
    /// an uncompressed level shorter than its pixels, or a level GL refuses.
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                         int pixelsWide, int pixelsHigh);
    /// Replaces a rectangle of level 0 with pixels in the texture's own format.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    /// Text in a system font (or one the application ships), rasterised at the Director's content
    /// scale and uploaded in the default alpha pixel format. False for null or empty text, a
    /// vertical alignment outside the three, or text that does not rasterise.
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    /// initWithImage(image, PixelFormat::AUTO).
    bool initWithImage(Image* image);
    /// Uploads the image's levels as they are, or its one level converted to `format` (the
    /// image's own format for AUTO and NONE). False for no image, an image larger than the GPU's
    /// maximum texture size, or a failed upload.
    bool initWithImage(Image* image, PixelFormat format);

    /// Nearest-neighbour filtering; set on GL only when the choice changes.
    void setAliasTexParameters();
    /// Linear filtering (the initial choice); set on GL only when the choice changes.
    void setAntiAliasTexParameters();

    /// Bits per pixel of the texture's own format; 0 for AUTO and NONE.
    unsigned int getBitsPerPixelForFormat() const;

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    GLfloat getMaxS() const { return _maxS; }
    GLfloat getMaxT() const { return _maxT; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    /// The size in points: pixels divided by the Director's content scale factor.
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }

    GLProgram* getGLProgram() const { return _shaderProgram.get(); }
    /// Retains the new program and releases the old one.
    void setGLProgram(GLProgram* program);

private:
    static PixelFormatInfoMap initPixelFormatInfoTable();
    /// Records the filtering choice and, when it changed, sets it on the texture.
    void setAntialias(bool enabled);
    /// Sets the filters of the bound texture from the antialias flag.
    void setFilters(bool mipmaps) const;

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    GLfloat _maxS = 0.0f;
    GLfloat _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    RefPtr<GLProgram> _shaderProgram;
    bool _antialiasEnabled = true;

    static PixelFormat s_defaultAlphaPixelFormat;
};

}  // namespace engine
