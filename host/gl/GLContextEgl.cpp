// Headless GL: contexts of Mesa's surfaceless EGL platform, current without any surface. A
// presented picture stays in its renderbuffer for capture.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

#include "host/app/PlatformLog.h"
#include "host/gl/GLContext.h"
#include "host/gl/GLContextBackend.h"

namespace host {

namespace {

bool hasExtension(const char* extensions, const char* name) {
    if (!extensions) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == extensions || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

/// EGL's fence entry points, when the display has fences.
struct EglFences {
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWait = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;

    bool available() const { return create && clientWait && destroy; }
};

/// Presented frames between two fences of a headless context.
constexpr int kFramesPerFence = GLContext::kMaxHeadlessFramesInFlight / 2;

class EglContext : public GLContextBackend {
public:
    EglContext(EGLDisplay display, EGLContext context, const EglFences& fences)
        : _display(display), _context(context), _fences(fences) {}
    ~EglContext() override {
        if (_lastFence != EGL_NO_SYNC_KHR) {
            _fences.destroy(_display, _lastFence);
        }
        eglDestroyContext(_display, _context);
    }

    EGLContext context() const { return _context; }

    bool isWindowed() const override { return false; }
    bool makeCurrent() override {
        return eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context) == EGL_TRUE;
    }
    void releaseCurrent() override {
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    void present(unsigned int, int, int) override;
    int framesInFlight() const override {
        return (_lastFence != EGL_NO_SYNC_KHR ? kFramesPerFence : 0) + _framesSinceFence;
    }

private:
    EGLDisplay _display;
    EGLContext _context;
    EglFences _fences;
    // The fence after the last group of kFramesPerFence frames, while their drawing may not
    // have ended, and the frames presented since.
    EGLSyncKHR _lastFence = EGL_NO_SYNC_KHR;
    int _framesSinceFence = 0;
};

// No display paces a headless run: without a wait the driver queues frame after frame (Mesa's
// rasteriser threads held hundreds of megabytes of them). Every kFramesPerFence frames end with
// a fence, and the next fence waits for the one before, so the driver works on one group of
// frames while the next is built. A fence after every frame bounds it as well, but with Mesa's
// threads it cost about a third of the frame rate; a group of frames keeps the rate of a run
// with no bound.
void EglContext::present(unsigned int, int, int) {
    if (++_framesSinceFence < kFramesPerFence) {
        return;
    }
    _framesSinceFence = 0;
    const EGLSyncKHR fence = _fences.available()
                                 ? _fences.create(_display, EGL_SYNC_FENCE_KHR, nullptr)
                                 : EGL_NO_SYNC_KHR;
    if (_lastFence != EGL_NO_SYNC_KHR) {
        _fences.clientWait(_display, _lastFence, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, EGL_FOREVER_KHR);
        _fences.destroy(_display, _lastFence);
    }
    if (fence == EGL_NO_SYNC_KHR) {
        // No fence to wait on later: the frames are waited for now.
        glFinish();
    }
    _lastFence = fence;
}

/// The process's surfaceless EGL display, initialised on first use; EGL_NO_DISPLAY when the
/// driver has none.
class EglSurfacelessDisplay : public GLDisplay {
public:
    EglSurfacelessDisplay() {
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            platformLog("EGL has no surfaceless platform");
            return;
        }
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            platformLog("EGL has no eglGetPlatformDisplayEXT");
            return;
        }
        EGLDisplay candidate =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, nullptr, nullptr)) {
            platformLog("EGL surfaceless display cannot be initialised (0x%04X)", eglGetError());
            return;
        }
        const char* extensions = eglQueryString(candidate, EGL_EXTENSIONS);
        if (!hasExtension(extensions, "EGL_KHR_surfaceless_context")) {
            platformLog("EGL display cannot make a context current without a surface");
            eglTerminate(candidate);
            return;
        }
        if (!hasExtension(extensions, "EGL_KHR_no_config_context")) {
            const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
            EGLint count = 0;
            if (!eglChooseConfig(candidate, attributes, &_config, 1, &count) || count < 1) {
                platformLog("EGL has no OpenGL ES 2 configuration");
                eglTerminate(candidate);
                return;
            }
        }
        if (hasExtension(extensions, "EGL_KHR_fence_sync")) {
            _fences.create =
                reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
            _fences.clientWait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(
                eglGetProcAddress("eglClientWaitSyncKHR"));
            _fences.destroy =
                reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        }
        if (!_fences.available()) {
            platformLog(
                "EGL has no fences: headless frames are waited for in groups as they are "
                "presented");
        }
        _display = candidate;
    }

    bool isReady() const { return _display != EGL_NO_DISPLAY; }

    bool isWindowed() const override { return false; }

    std::unique_ptr<GLContextBackend> createContext(GLContextBackend* sharegroup) override {
        if (!eglBindAPI(EGL_OPENGL_ES_API)) {
            platformLog("GL context: EGL cannot bind the OpenGL ES API");
            return nullptr;
        }
        auto* shared = dynamic_cast<EglContext*>(sharegroup);
        if (sharegroup && !shared) {
            platformLog("GL context: the share group belongs to another display");
            return nullptr;
        }
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        const EGLContext context = eglCreateContext(
            _display, _config, shared ? shared->context() : EGL_NO_CONTEXT, attributes);
        if (context == EGL_NO_CONTEXT) {
            platformLog("GL context: EGL cannot create an OpenGL ES 2 context (0x%04X)",
                        eglGetError());
            return nullptr;
        }
        return std::make_unique<EglContext>(_display, context, _fences);
    }

private:
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLConfig _config = nullptr;  // EGL_NO_CONFIG_KHR when contexts need none
    EglFences _fences;
};

}  // namespace

// Every display here reaches GL through EGL (SDL's windows too), so entry points come from it.
void* GLContext::getProcAddress(const char* name) {
    return name ? reinterpret_cast<void*>(eglGetProcAddress(name)) : nullptr;
}

GLDisplay* headlessGLDisplay() {
    static EglSurfacelessDisplay display;
    return display.isReady() ? &display : nullptr;
}

}  // namespace host
