/*
 * Implements GLContext on top of a back end for each display. create picks the window's display
 * while one is set and the headless display otherwise. A thread_local records which context each
 * thread has current, and a global records which context presented last. Storage and present both
 * require this context to be current on the calling thread. Present records its renderbuffer so
 * that capturePresented can later make the context current, attach that renderbuffer to a private
 * framebuffer and read its pixels. Capture then restores the bindings and the thread's previous
 * context.
 */
#include "host/gl/GLContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <utility>

#include "host/app/PlatformLog.h"
#include "host/gl/GLContextBackend.h"
#include "host/gl/Layer.h"

namespace host {

namespace {

// This is per thread, so each thread sees only its own current context. Only setCurrentContext
// writes it.
thread_local GLContext* tCurrentContext = nullptr;
// This is shared by all threads. The destructor clears it, so lastPresentingContext never returns
// a destroyed context.
GLContext* gLastPresentingContext = nullptr;
// It is read when a context is created, so contexts created before it is set stay headless.
GLDisplay* gWindowDisplay = nullptr;

}  // namespace

GLDisplay* windowGLDisplay() {
    return gWindowDisplay;
}

void setWindowGLDisplay(GLDisplay* display) {
    gWindowDisplay = display;
}

std::unique_ptr<GLContext> GLContext::create(RenderingAPI api, GLContext* sharegroup) {
    // Every other API is logged by its number (OpenGLES3 logs 3) and refused.
    if (api != RenderingAPI::OpenGLES2) {
        platformLog("GL context: only the OpenGL ES 2 API is available (asked for %d)",
                    static_cast<int>(api));
        return nullptr;
    }
    GLDisplay* window = windowGLDisplay();
    // Only windowedness is compared: a windowed sharegroup is refused while no window display is
    // set, and a headless one is refused while one is set.
    if (sharegroup && sharegroup->isWindowed() != (window != nullptr)) {
        platformLog("GL context: the share group belongs to another display");
        return nullptr;
    }
    GLDisplay* display = window ? window : headlessGLDisplay();
    if (!display) {
        return nullptr;
    }
    std::unique_ptr<GLContextBackend> backend =
        display->createContext(sharegroup ? sharegroup->_backend.get() : nullptr);
    if (!backend) {
        return nullptr;
    }
    return std::unique_ptr<GLContext>(new GLContext(api, std::move(backend)));
}

GLContext::GLContext(RenderingAPI api, std::unique_ptr<GLContextBackend> backend)
    : _api(api), _backend(std::move(backend)) {}

GLContext::~GLContext() {
    // A context current on the destroying thread is released first, so tCurrentContext does not
    // keep pointing at it.
    if (tCurrentContext == this) {
        setCurrentContext(nullptr);
    }
    if (gLastPresentingContext == this) {
        gLastPresentingContext = nullptr;
    }
}

bool GLContext::isWindowed() const {
    return _backend->isWindowed();
}

bool GLContext::makeCurrent() {
    return setCurrentContext(this);
}

bool GLContext::setCurrentContext(GLContext* context) {
    // The record is cleared before release. With nothing current, the call still returns true.
    if (!context) {
        GLContext* previous = tCurrentContext;
        tCurrentContext = nullptr;
        if (previous) {
            previous->_backend->releaseCurrent();
        }
        return true;
    }
    // tCurrentContext changes only after the back end succeeds, so a failure leaves the earlier
    // context recorded.
    if (!context->_backend->makeCurrent()) {
        platformLog("GL context cannot be made current");
        return false;
    }
    tCurrentContext = context;
    return true;
}

GLContext* GLContext::currentContext() {
    return tCurrentContext;
}

GLContext* GLContext::lastPresentingContext() {
    return gLastPresentingContext;
}

bool GLContext::renderbufferStorage(unsigned int target, const Layer* layer) {
    if (!layer || target != GL_RENDERBUFFER) {
        platformLog("renderbuffer storage needs GL_RENDERBUFFER and a layer");
        return false;
    }
    // glRenderbufferStorage acts on the current context's bound renderbuffer, so that context must
    // be this one.
    if (tCurrentContext != this) {
        platformLog("renderbuffer storage: the context is not current");
        return false;
    }
    const int width = layer->getPixelWidth();
    const int height = layer->getPixelHeight();
    if (width <= 0 || height <= 0) {
        platformLog("renderbuffer storage: the layer has no pixels (%dx%d)", width, height);
        return false;
    }
    // Only kEAGLColorFormatRGB565 gets GL_RGB565; any other colour format gets GL_RGBA8_OES.
    const GLenum format = layer->getDrawableProperties().colorFormat == kEAGLColorFormatRGB565
                              ? GL_RGB565
                              : GL_RGBA8_OES;
    // Earlier errors are drained so that the check below reports only this storage call's error.
    while (glGetError() != GL_NO_ERROR) {
    }
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        platformLog("renderbuffer storage of %dx%d refused (0x%04X)", width, height, error);
        return false;
    }
    return true;
}

bool GLContext::presentRenderbuffer(unsigned int target) {
    if (target != GL_RENDERBUFFER || tCurrentContext != this) {
        platformLog("present needs GL_RENDERBUFFER and the current context");
        return false;
    }
    GLint renderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    GLint width = 0;
    GLint height = 0;
    // With nothing bound, the size stays 0×0. A bound renderbuffer with no storage also reports 0,
    // so both are refused.
    if (renderbuffer != 0) {
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    }
    if (width <= 0 || height <= 0) {
        platformLog("present: no renderbuffer with storage is bound");
        return false;
    }
    // Recorded before the back end presents, so a later capturePresented knows which renderbuffer
    // to read.
    _presentedRenderbuffer = static_cast<GLuint>(renderbuffer);
    gLastPresentingContext = this;
    _backend->present(static_cast<GLuint>(renderbuffer), width, height);
    return true;
}

int GLContext::framesInFlight() const {
    return _backend->framesInFlight();
}

bool GLContext::capturePresented(PixelImage* image) {
    if (!image || _presentedRenderbuffer == 0) {
        platformLog("capture: nothing was presented");
        return false;
    }
    // Kept so that the calling thread's current context can be restored afterwards. If makeCurrent
    // fails, nothing has been changed.
    GLContext* previous = tCurrentContext;
    if (!makeCurrent()) {
        return false;
    }
    GLint savedFramebuffer = 0;
    GLint savedRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &savedRenderbuffer);
    // Created on the first capture and reused by later ones.
    if (_captureFramebuffer == 0) {
        glGenFramebuffers(1, &_captureFramebuffer);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _captureFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              _presentedRenderbuffer);
    GLint width = 0;
    GLint height = 0;
    // If the presented renderbuffer has been deleted, its size reads 0 or the framebuffer is
    // incomplete, and nothing is read.
    glBindRenderbuffer(GL_RENDERBUFFER, _presentedRenderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    bool captured = false;
    if (width > 0 && height > 0 &&
        glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        readFramebufferPixels(width, height, image);
        captured = true;
    } else {
        platformLog("capture: the presented renderbuffer is gone");
    }
    // Restores the caller's bindings whether or not the capture succeeded.
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(savedRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
    // A previous value of null releases this context, leaving the thread as it was.
    if (previous != this) {
        setCurrentContext(previous);
    }
    return captured;
}

}  // namespace host
