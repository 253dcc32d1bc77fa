/*
 * Creates OpenGL ES 2 contexts for the host: on the SDL window when one exists, otherwise on a
 * surfaceless EGL display. A thread-local pointer mirrors the context that each make-current path
 * here sets. Windowed contexts present by copying the bound renderbuffer into a texture through a
 * second, object-sharing context made on first present, drawing it over the whole window and
 * swapping. Headless contexts only record what they presented. The recorded renderbuffer lets
 * capturePresented read the picture back later, and a share group must belong to the same kind of
 * display as the new context.
 */
#include "host/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>

#include <cstring>
#include <utility>

#include "host/Layer.h"
#include "host/PlatformLog.h"
#include "host/SdlGLWindow.h"

namespace host {

namespace {

// Mirrors the context this file last made current on this thread; a context change made by GL code
// elsewhere is not reflected here.
thread_local GLContext* tCurrentContext = nullptr;
// Process-wide rather than per thread; the destructor of that context clears it.
GLContext* gLastPresentingContext = nullptr;

// A null list means no extension. A name counts only as a whole space-separated word, so a hit
// inside a longer name is skipped and the search resumes past it.
bool hasExtension(const char* extensions, const char* name) {
    if (!extensions) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
        // p[-1] is read only when p is past the start of the list, so it stays inside the string.
        const bool startsWord = p == extensions || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

/// The process's surfaceless EGL display, initialised on first use; EGL_NO_DISPLAY when the
/// driver has none.
struct HeadlessDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;  // EGL_NO_CONFIG_KHR when contexts need none

    // Each failing step logs and returns with display still EGL_NO_DISPLAY, terminating the
    // candidate once it was initialised. Only the last assignment marks success.
    HeadlessDisplay() {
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
        // With EGL_KHR_no_config_context the config stays null and contexts are made without one;
        // without it, one ES 2 config is chosen.
        if (!hasExtension(extensions, "EGL_KHR_no_config_context")) {
            const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
            EGLint count = 0;
            if (!eglChooseConfig(candidate, attributes, &config, 1, &count) || count < 1) {
                platformLog("EGL has no OpenGL ES 2 configuration");
                eglTerminate(candidate);
                return;
            }
        }
        display = candidate;
    }
};

// The display is probed once per process, on the first headless create; a failed probe is not
// tried again.
HeadlessDisplay& headlessDisplay() {
    static HeadlessDisplay instance;
    return instance;
}

// Maps the quad's clip-space corners to texture coordinates: corner (-1,-1) samples (0,0) and
// (1,1) samples (1,1), so the whole texture fills the viewport.
const char* const kPresentVertexShader =
    "attribute vec2 a_position;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    v_texCoord = a_position * 0.5 + 0.5;\n"
    "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
    "}\n";

const char* const kPresentFragmentShader =
    "precision mediump float;\n"
    "uniform sampler2D u_texture;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(u_texture, v_texCoord);\n"
    "}\n";

// Returns 0 after logging when compilation fails.
GLuint compileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        platformLog("present shader does not compile");
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

struct GLContext::Native {
    // Headless.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;
    // Windowed: the context the caller draws with, and a second one, sharing its objects, that
    // copies presented pictures to the window so that the caller's GL state is never touched.
    SDL_Window* window = nullptr;
    SDL_GLContext sdlContext = nullptr;
    SDL_GLContext presenter = nullptr;
    GLuint presentFramebuffer = 0;
    GLuint presentTexture = 0;
    GLuint presentProgram = 0;
    GLuint presentVertexBuffer = 0;
    int presentTextureWidth = 0;
    int presentTextureHeight = 0;
    // The renderbuffer presented last, for capture (a framebuffer of the caller's context).
    GLuint presentedRenderbuffer = 0;
    GLuint captureFramebuffer = 0;

    // A headless context is made current with no draw or read surface, which the display setup
    // allowed only after finding EGL_KHR_surfaceless_context.
    bool makeCurrent() {
        if (window) {
            return SDL_GL_MakeCurrent(window, sdlContext) == 0;
        }
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext) == EGL_TRUE;
    }

    bool preparePresenter();
    void copyToWindow(GLuint renderbuffer, int width, int height);
};

// Only ES 2 is accepted; any other API yields null.
std::unique_ptr<GLContext> GLContext::create(RenderingAPI api, GLContext* sharegroup) {
    if (api != RenderingAPI::OpenGLES2) {
        platformLog("GL context: only the OpenGL ES 2 API is available (asked for %d)",
                    static_cast<int>(api));
        return nullptr;
    }
    auto native = std::make_unique<Native>();
    SDL_Window* window = sdlGLWindow();
    // The mode is fixed by whether the SDL window exists at this moment; a share group made in the
    // other mode is refused.
    if (sharegroup && sharegroup->isWindowed() != (window != nullptr)) {
        platformLog("GL context: the share group belongs to another display");
        return nullptr;
    }
    if (window) {
        // SDL shares with whatever context is current, so the share group is made current first.
        // The caller's context is saved before that so it can be restored afterwards.
        GLContext* previous = tCurrentContext;
        if (sharegroup && !sharegroup->makeCurrent()) {
            platformLog("GL context: the share group cannot be made current");
            return nullptr;
        }
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, sharegroup ? 1 : 0);
        native->window = window;
        native->sdlContext = SDL_GL_CreateContext(window);
        // Reset so the share setting does not carry over to later context creations.
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        // Creating a context makes it current; the caller's current context stays as it was.
        if (previous) {
            setCurrentContext(previous);
        } else {
            SDL_GL_MakeCurrent(window, nullptr);
            tCurrentContext = nullptr;
        }
        // Checked only after the caller's context is restored, so a failed create leaves the
        // thread's current context as it was.
        if (!native->sdlContext) {
            platformLog("GL context: SDL cannot create an OpenGL ES 2 context: %s", SDL_GetError());
            return nullptr;
        }
    } else {
        HeadlessDisplay& headless = headlessDisplay();
        // The display probe has already logged why there is no display.
        if (headless.display == EGL_NO_DISPLAY) {
            return nullptr;
        }
        if (!eglBindAPI(EGL_OPENGL_ES_API)) {
            platformLog("GL context: EGL cannot bind the OpenGL ES API");
            return nullptr;
        }
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        native->display = headless.display;
        native->eglContext = eglCreateContext(
            headless.display, headless.config,
            sharegroup ? sharegroup->_native->eglContext : EGL_NO_CONTEXT, attributes);
        if (native->eglContext == EGL_NO_CONTEXT) {
            platformLog("GL context: EGL cannot create an OpenGL ES 2 context (0x%04X)",
                        eglGetError());
            return nullptr;
        }
    }
    return std::unique_ptr<GLContext>(new GLContext(api, std::move(native)));
}

GLContext::GLContext(RenderingAPI api, std::unique_ptr<Native> native)
    : _api(api), _native(std::move(native)) {}

// Releasing the current binding first keeps tCurrentContext from pointing at freed memory.
GLContext::~GLContext() {
    if (tCurrentContext == this) {
        setCurrentContext(nullptr);
    }
    if (gLastPresentingContext == this) {
        gLastPresentingContext = nullptr;
    }
    // Objects of the share group go with its last context; framebuffers with their own.
    if (_native->window) {
        // The presenter is made only for windowed contexts and only on the first present, so it
        // may be null here.
        if (_native->presenter) {
            SDL_GL_DeleteContext(_native->presenter);
        }
        SDL_GL_DeleteContext(_native->sdlContext);
    } else {
        eglDestroyContext(_native->display, _native->eglContext);
    }
}

bool GLContext::isWindowed() const {
    return _native->window != nullptr;
}

bool GLContext::makeCurrent() {
    return setCurrentContext(this);
}

// Null releases the thread's context the way its kind needs; with none held it does nothing and
// still reports success. When making a context current fails, tCurrentContext keeps its old value.
bool GLContext::setCurrentContext(GLContext* context) {
    if (!context) {
        GLContext* previous = tCurrentContext;
        tCurrentContext = nullptr;
        if (previous && previous->_native->window) {
            SDL_GL_MakeCurrent(previous->_native->window, nullptr);
        } else if (previous) {
            eglMakeCurrent(previous->_native->display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                           EGL_NO_CONTEXT);
        }
        return true;
    }
    if (!context->_native->makeCurrent()) {
        platformLog("GL context cannot be made current");
        return false;
    }
    tCurrentContext = context;
    return true;
}

GLContext* GLContext::currentContext() {
    return tCurrentContext;
}

// Every lookup goes through eglGetProcAddress, for SDL-windowed contexts too.
void* GLContext::getProcAddress(const char* name) {
    return name ? reinterpret_cast<void*>(eglGetProcAddress(name)) : nullptr;
}

GLContext* GLContext::lastPresentingContext() {
    return gLastPresentingContext;
}

// Gives the bound renderbuffer storage of the layer's pixel size: RGB565 when the layer asks for
// that colour format, RGBA8 otherwise. The context must be current.
bool GLContext::renderbufferStorage(unsigned int target, const Layer* layer) {
    if (!layer || target != GL_RENDERBUFFER) {
        platformLog("renderbuffer storage needs GL_RENDERBUFFER and a layer");
        return false;
    }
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
    const GLenum format = layer->getDrawableProperties().colorFormat == kEAGLColorFormatRGB565
                              ? GL_RGB565
                              : GL_RGBA8_OES;
    // Drains earlier errors so the check below sees only this call's result.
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
    // With no renderbuffer bound, width and height stay 0 and the check below fails.
    GLint renderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    GLint width = 0;
    GLint height = 0;
    if (renderbuffer != 0) {
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    }
    if (width <= 0 || height <= 0) {
        platformLog("present: no renderbuffer with storage is bound");
        return false;
    }
    // Recorded before any copy, so headless contexts can be captured too.
    _native->presentedRenderbuffer = static_cast<GLuint>(renderbuffer);
    gLastPresentingContext = this;
    if (_native->window) {
        _native->copyToWindow(static_cast<GLuint>(renderbuffer), width, height);
    }
    return true;
}

// Called while the caller's context is current, so the new context shares its objects. The
// presenter keeps the program, vertex buffer, attribute 0 and texture unit 0 set up, so each later
// copy needs only binds and a draw.
bool GLContext::Native::preparePresenter() {
    if (presenter) {
        return true;
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    presenter = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!presenter) {
        platformLog("present: SDL cannot create the presenting context: %s", SDL_GetError());
        return false;
    }
    // Applies to the presenter, so its swaps do not wait for vertical sync.
    SDL_GL_SetSwapInterval(0);
    glGenFramebuffers(1, &presentFramebuffer);
    glGenTextures(1, &presentTexture);
    glBindTexture(GL_TEXTURE_2D, presentTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    const GLuint vertexShader = compileShader(GL_VERTEX_SHADER, kPresentVertexShader);
    const GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, kPresentFragmentShader);
    presentProgram = glCreateProgram();
    glAttachShader(presentProgram, vertexShader);
    glAttachShader(presentProgram, fragmentShader);
    glBindAttribLocation(presentProgram, 0, "a_position");
    glLinkProgram(presentProgram);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    glUseProgram(presentProgram);
    glUniform1i(glGetUniformLocation(presentProgram, "u_texture"), 0);

    // Strip order (-1,-1), (1,-1), (-1,1), (1,1) gives two triangles covering all of clip space.
    const GLfloat corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    glGenBuffers(1, &presentVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, presentVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    return true;
}

void GLContext::Native::copyToWindow(GLuint renderbuffer, int width, int height) {
    // The presenting context has its own state: everything below leaves the caller's alone.
    glFlush();
    // Before the first present, the caller's context is made current so that preparePresenter
    // creates a presenter sharing with it.
    if (SDL_GL_MakeCurrent(window, presenter ? presenter : sdlContext) != 0) {
        platformLog("present: %s", SDL_GetError());
        return;
    }
    if (!presenter && !preparePresenter()) {
        // On failure the caller's context is made current again and nothing is drawn.
        SDL_GL_MakeCurrent(window, sdlContext);
        return;
    }
    SDL_GL_MakeCurrent(window, presenter);
    glBindFramebuffer(GL_FRAMEBUFFER, presentFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glBindTexture(GL_TEXTURE_2D, presentTexture);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // The texture is reallocated only when the size changes, for example on the first present
        // or when 640x480 becomes 800x600; otherwise its storage is reused. The copy is RGB, so
        // alpha is dropped. If the framebuffer is incomplete, the last copied picture is drawn
        // again.
        if (width != presentTextureWidth || height != presentTextureHeight) {
            glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, width, height, 0);
            presentTextureWidth = width;
            presentTextureHeight = height;
        } else {
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    int drawableWidth = 0;
    int drawableHeight = 0;
    // The viewport uses the drawable size, so the picture is stretched over the whole window
    // whatever its own size.
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(window);
    // Back on the caller's context, matching tCurrentContext, which never changed here.
    SDL_GL_MakeCurrent(window, sdlContext);
}

// Reads back the renderbuffer this context last presented through its own framebuffer, restoring
// the bindings and the thread's current context afterwards.
bool GLContext::capturePresented(PixelImage* image) {
    if (!image || _native->presentedRenderbuffer == 0) {
        platformLog("capture: nothing was presented");
        return false;
    }
    GLContext* previous = tCurrentContext;
    if (!makeCurrent()) {
        return false;
    }
    GLint savedFramebuffer = 0;
    GLint savedRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &savedRenderbuffer);
    // Made on the first capture and then reused.
    if (_native->captureFramebuffer == 0) {
        glGenFramebuffers(1, &_native->captureFramebuffer);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _native->captureFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              _native->presentedRenderbuffer);
    GLint width = 0;
    GLint height = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, _native->presentedRenderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    bool captured = false;
    // Fails when the renderbuffer has no storage any more or cannot be attached, and reads no
    // pixels then.
    if (width > 0 && height > 0 &&
        glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        readFramebufferPixels(width, height, image);
        captured = true;
    } else {
        platformLog("capture: the presented renderbuffer is gone");
    }
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(savedRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
    // Restores the earlier context, including none, if the capture had to switch.
    if (previous != this) {
        setCurrentContext(previous);
    }
    return captured;
}

}  // namespace host
