#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/math/Types.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite;

/// A node that draws other nodes into a texture of its own through a framebuffer object and
/// shows the result, upright, through a sprite child. begin and end draw nothing themselves:
/// they queue a group command whose queue switches the framebuffer, clears and matrices at the
/// right place when the renderer executes the frame, so whatever is visited between them lands
/// in the texture. Each begin must be closed by an end in the same frame; captures may nest, and
/// each end puts back the framebuffer, viewport and matrices its begin found. A begin left open
/// is closed at the frame's end, with one log line.
class RenderTexture : public Node {
public:
    /// Width and height in points; the texture has them times the content scale in pixels. The
    /// depth-stencil format is a GL renderbuffer format, or 0 for none. Null (with a log line)
    /// for a size of 0, a size beyond the GPU's texture limit, a framebuffer GL cannot draw into,
    /// or a failed allocation.
    static RenderTexture* create(int w, int h,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888,
                                 GLuint depthStencilFormat = 0);

    ~RenderTexture() override;

    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format,
                                GLuint depthStencilFormat);

    /// Everything queued from now until end is drawn into the texture.
    virtual void begin();
    /// begin, then a clear of the colour buffer to (r, g, b, a).
    virtual void beginWithClear(float r, float g, float b, float a);
    /// Also clears the depth buffer.
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    /// Also clears the depth and stencil buffers.
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue,
                                int stencilValue);
    /// Closes the innermost open begin of this texture; without one (an end left over from a
    /// frame whose begin was closed at its end, or one with another texture's begin open inside
    /// it), nothing changes, with a log line.
    virtual void end();
    /// A begin, a depth clear and an end.
    virtual void clearDepth(float depthValue);
    /// Clears the stencil buffer of whatever framebuffer is bound now, not through a command.
    virtual void clearStencil(int stencilValue);
    /// begin, then a clear of the buffers of the GL bit mask with the values given.
    virtual void beginWithClearFlags(float r, float g, float b, float a, float depthValue,
                                     int stencilValue, GLbitfield flags);

    /// With auto draw: the other children are drawn into the texture after a clear with the
    /// stored flags and values.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    Sprite* getSprite() const { return _sprite.get(); }
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearFlags(GLbitfield clearFlags) { _clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }

protected:
    RenderTexture();

    /// Visits the sprite, then draw.
    void doVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    /// The orthographic correction that maps the window's content onto the texture.
    void applyTextureProjection();
    /// Lets go of the GL objects and textures of a failed init.
    void releaseResources();

    void onBegin();
    void onEnd();
    /// Binds again what the renderer had bound when it reached the innermost begin still open,
    /// and forgets it: for the end command, or for a capture left open at the frame's end.
    void putBackBoundBeforeBegin();
    static void closeCaptureLeftOpen(Ref* owner);
    void onClear();
    void onClearDepth();

    /// What the renderer had bound when it reached a begin, which the matching end puts back.
    struct BoundBeforeBegin {
        GLint framebuffer;
        std::array<GLint, 4> viewport;
        Mat4 projection;
        Mat4 modelView;
    };

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    // One for each begin the renderer has reached and whose end it has not: a capture may be
    // begun again inside one of its own, directly or inside another texture's.
    std::vector<BoundBeforeBegin> _boundBeforeBegin;
    // Borrowed from the sprite, which keeps it.
    Texture2D* _texture = nullptr;
    RefPtr<Texture2D> _textureCopy;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor;
    GLclampf _clearDepth = 0.0f;
    GLint _clearStencil = 0;
    bool _autoDraw = false;
    RefPtr<Sprite> _sprite;
    GroupCommand _groupCommand{this};
    CustomCommand _beginWithClearCommand{this};
    CustomCommand _clearDepthCommand{this};
    CustomCommand _clearCommand{this};
    CustomCommand _beginCommand{this};
    CustomCommand _endCommand{this};
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;
};

}  // namespace engine
