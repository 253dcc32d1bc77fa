#pragma once

#include <memory>

#include "host/gl/PixelImage.h"

namespace host {

class GLContextBackend;
class Layer;

/// The rendering APIs a context can be asked for; only OpenGL ES 2.0 is available.
enum class RenderingAPI {
    OpenGLES1 = 1,
    OpenGLES2 = 2,
    OpenGLES3 = 3,
};

/// A GL rendering context. While a windowed Window exists, contexts belong to its SDL window and
/// presenting shows the picture there; otherwise they are headless (EGL surfaceless, Mesa
/// llvmpipe) and presenting keeps the picture for capturePresented. Either way there is no
/// window-system framebuffer to draw into: drawing goes to framebuffers the caller creates,
/// whose colour renderbuffer gets its storage from renderbufferStorage. What differs between the
/// two is a back end of its own (GLContextBackend).
class GLContext {
public:
    /// A new context of the API, sharing objects with sharegroup when given; null (with one log
    /// line) when it cannot be created.
    static std::unique_ptr<GLContext> create(RenderingAPI api, GLContext* sharegroup = nullptr);
    ~GLContext();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    RenderingAPI getAPI() const { return _api; }
    bool isWindowed() const;

    /// Makes this context current on the calling thread.
    bool makeCurrent();
    /// Makes context current on the calling thread; null leaves none current.
    static bool setCurrentContext(GLContext* context);
    /// The context current on the calling thread, or null.
    static GLContext* currentContext();

    /// Gives the renderbuffer bound to target (GL_RENDERBUFFER) storage of the layer's pixel
    /// size (bounds × contents scale) in the colour format of its drawable properties. The
    /// context must be current. False when the size is empty or GL refuses.
    bool renderbufferStorage(unsigned int target, const Layer* layer);

    /// Presents the renderbuffer bound to target: windowed, the picture is copied to the window
    /// and the window's buffers swapped; headless, it is kept for capture. The context must be
    /// current; the caller's GL state (bindings, program, viewport, ...) is left as it was.
    bool presentRenderbuffer(unsigned int target);

    /// Presented frames whose drawing may not have ended yet. Headless, where no display paces
    /// the frames, presenting waits so that this stays below kMaxHeadlessFramesInFlight.
    int framesInFlight() const;
    static constexpr int kMaxHeadlessFramesInFlight = 32;

    /// Reads the pixels of the renderbuffer presented last. False when nothing was presented.
    bool capturePresented(PixelImage* image);

    /// The entry point of a GL function (extensions among them) by name, or null.
    static void* getProcAddress(const char* name);

    /// The context that presented last, or null (also after it was destroyed).
    static GLContext* lastPresentingContext();

private:
    GLContext(RenderingAPI api, std::unique_ptr<GLContextBackend> backend);

    RenderingAPI _api;
    std::unique_ptr<GLContextBackend> _backend;
    // The renderbuffer presented last, for capture, and the framebuffer that reads it.
    unsigned int _presentedRenderbuffer = 0;
    unsigned int _captureFramebuffer = 0;
};

}  // namespace host
