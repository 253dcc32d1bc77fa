#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include "host/gl/Layer.h"
#include "host/gl/PixelImage.h"

namespace host {
class GLContext;
class Window;
}  // namespace host

class CCEAGLView;

/// A headless GL context made current, drawing into an offscreen framebuffer of its own (RGBA8
/// colour, 24-bit depth, 8-bit stencil) that stays bound; and, on request, CCEAGLViews in a
/// headless window whose surfaces tests draw into and read back. GL needs no display server.
class GLTestContext {
public:
    explicit GLTestContext(int pixelWidth = 64, int pixelHeight = 64);
    ~GLTestContext();

    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    /// False when no GL context could be made (the fixture's tests should then fail).
    bool isValid() const { return _context != nullptr; }
    host::GLContext* getContext() const { return _context.get(); }
    GLuint getFramebuffer() const { return _framebuffer; }

    /// Makes the fixture's own context current and binds its framebuffer again.
    void makeCurrent();

    /// RGBA pixels of the fixture's framebuffer, top row first.
    host::PixelImage readPixels();

    /// A CCEAGLView of width × height points at the scale (pixels per point), added to a headless
    /// window the fixture owns. Its surface has storage of the pixel size (the renderer was
    /// resized from the layer; no frame was drawn), its framebuffer is bound and its context
    /// current. The view lives until the fixture ends unless a test removes it first.
    CCEAGLView* createView(double width, double height, double scale,
                           const std::string& pixelFormat = host::kEAGLColorFormatRGBA8,
                           GLuint depthFormat = 0x88F0 /* GL_DEPTH24_STENCIL8_OES */);

    /// RGBA pixels of the view's colour renderbuffer, top row first; makes the view's context
    /// current.
    static host::PixelImage readViewPixels(CCEAGLView* view);

private:
    std::unique_ptr<host::GLContext> _context;
    GLuint _framebuffer = 0;
    GLuint _colorRenderbuffer = 0;
    GLuint _depthRenderbuffer = 0;
    int _width;
    int _height;
    std::unique_ptr<host::Window> _window;
};
