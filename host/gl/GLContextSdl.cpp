// Windowed GL: contexts of the windowed Window's SDL window. A presented picture is copied to the
// window by a second context sharing the first one's objects, so the caller's GL state is never
// touched, and the window's buffers are swapped.

#include <GLES2/gl2.h>
#include <SDL.h>

#include "host/app/PlatformLog.h"
#include "host/gl/GLContext.h"
#include "host/gl/GLContextBackend.h"
#include "host/gl/GLContextSdl.h"

namespace host {

namespace {

// Each window context gets a second, lazily made presenting context in its share group. present
// flushes the caller's drawing, switches to the presenter, copies the caller's renderbuffer into a
// texture through the presenter's own framebuffer, draws it over the drawable with a fixed quad,
// swaps, and makes the caller's context current again. The presenter's program, texture, buffer
// and attribute state are set once in preparePresenter, so the caller's GL state needs no saving.
const char* const kPresentVertexShader =
    "attribute vec2 a_position;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    v_texCoord = a_position * 0.5 + 0.5;\n"
    "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
    "}\n";

// Samples at position × 0.5 + 0.5 from the vertex shader, so clip corner (-1, -1) reads texel (0,
// 0) and (1, 1) reads (1, 1), stretching the picture over the viewport.
const char* const kPresentFragmentShader =
    "precision mediump float;\n"
    "uniform sampler2D u_texture;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(u_texture, v_texCoord);\n"
    "}\n";

// Returns the compiled shader's name, or 0 after logging and deleting it when compilation fails.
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

class SdlContext : public GLContextBackend {
public:
    SdlContext(SDL_Window* window, SDL_GLContext context) : _window(window), _context(context) {}
    ~SdlContext() override {
        // Objects of the share group go with its last context; framebuffers with their own.
        if (_presenter) {
            SDL_GL_DeleteContext(_presenter);
        }
        SDL_GL_DeleteContext(_context);
    }

    bool isWindowed() const override { return true; }
    bool makeCurrent() override { return SDL_GL_MakeCurrent(_window, _context) == 0; }
    void releaseCurrent() override { SDL_GL_MakeCurrent(_window, nullptr); }
    void present(unsigned int renderbuffer, int width, int height) override;

private:
    bool preparePresenter();

    SDL_Window* _window;
    // The context the caller draws with, and the one that copies presented pictures.
    SDL_GLContext _context;
    // Null until preparePresenter succeeds; the GL names below are made while it is current and
    // stay 0 until then.
    SDL_GLContext _presenter = nullptr;
    GLuint _presentFramebuffer = 0;
    GLuint _presentTexture = 0;
    GLuint _presentProgram = 0;
    GLuint _presentVertexBuffer = 0;
    // 0 × 0 until the first copy, so the first present always allocates the texture with
    // glCopyTexImage2D.
    int _presentTextureWidth = 0;
    int _presentTextureHeight = 0;
};

// Must run with the caller's context current, because SDL shares with the current context; the
// share flag is reset at once so later contexts of the window do not share. SDL leaves the new
// context current, so every object below is made in it, and the program, buffer and attribute 0
// stay bound for all later presents.
bool SdlContext::preparePresenter() {
    if (_presenter) {
        return true;
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    _presenter = SDL_GL_CreateContext(_window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!_presenter) {
        platformLog("present: SDL cannot create the presenting context: %s", SDL_GetError());
        return false;
    }
    // Interval 0 so SDL_GL_SwapWindow in present does not wait for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    glGenFramebuffers(1, &_presentFramebuffer);
    glGenTextures(1, &_presentTexture);
    glBindTexture(GL_TEXTURE_2D, _presentTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    const GLuint vertexShader = compileShader(GL_VERTEX_SHADER, kPresentVertexShader);
    const GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, kPresentFragmentShader);
    _presentProgram = glCreateProgram();
    glAttachShader(_presentProgram, vertexShader);
    glAttachShader(_presentProgram, fragmentShader);
    // Bound before linking to match attribute index 0 used by glVertexAttribPointer below.
    glBindAttribLocation(_presentProgram, 0, "a_position");
    glLinkProgram(_presentProgram);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    glUseProgram(_presentProgram);
    glUniform1i(glGetUniformLocation(_presentProgram, "u_texture"), 0);

    // Clip-space corners in triangle-strip order, two triangles covering the viewport.
    const GLfloat corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    glGenBuffers(1, &_presentVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _presentVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    return true;
}

// The flush sends the caller's commands on the renderbuffer before another context reads it. On
// the first call the caller's context is made current so preparePresenter can share with it; if
// that fails, the caller's context is current again and nothing is drawn.
void SdlContext::present(unsigned int renderbuffer, int width, int height) {
    // The presenting context has its own state: everything below leaves the caller's alone.
    glFlush();
    if (SDL_GL_MakeCurrent(_window, _presenter ? _presenter : _context) != 0) {
        platformLog("present: %s", SDL_GetError());
        return;
    }
    if (!_presenter && !preparePresenter()) {
        SDL_GL_MakeCurrent(_window, _context);
        return;
    }
    SDL_GL_MakeCurrent(_window, _presenter);
    glBindFramebuffer(GL_FRAMEBUFFER, _presentFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glBindTexture(GL_TEXTURE_2D, _presentTexture);
    // An unreadable renderbuffer skips the copy, and the texture's last picture is drawn again.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // Only a size change reallocates: 640×960 twice reuses the storage, a following 320×480
        // allocates anew.
        if (width != _presentTextureWidth || height != _presentTextureHeight) {
            glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, width, height, 0);
            _presentTextureWidth = width;
            _presentTextureHeight = height;
        } else {
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        }
    }
    // Draws into the window's default framebuffer; the viewport follows the drawable size, which
    // may differ from the picture's.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(_window, &drawableWidth, &drawableHeight);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(_window);
    SDL_GL_MakeCurrent(_window, _context);
}

class SdlGLDisplay : public GLDisplay {
public:
    explicit SdlGLDisplay(SDL_Window* window) : _window(window) {}

    bool isWindowed() const override { return true; }

    std::unique_ptr<GLContextBackend> createContext(GLContextBackend* sharegroup) override {
        if (sharegroup && !dynamic_cast<SdlContext*>(sharegroup)) {
            platformLog("GL context: the share group belongs to another display");
            return nullptr;
        }
        // SDL shares objects with the current context, so the share group is made current for
        // the creation; creating a context makes it current too. The caller's current context
        // is restored after both.
        GLContext* previous = GLContext::currentContext();
        if (sharegroup && !sharegroup->makeCurrent()) {
            platformLog("GL context: the share group cannot be made current");
            return nullptr;
        }
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, sharegroup ? 1 : 0);
        SDL_GLContext context = SDL_GL_CreateContext(_window);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        if (previous) {
            GLContext::setCurrentContext(previous);
        } else {
            SDL_GL_MakeCurrent(_window, nullptr);
        }
        // Checked after the restore, so a failed creation still leaves the caller's context
        // current.
        if (!context) {
            platformLog("GL context: SDL cannot create an OpenGL ES 2 context: %s", SDL_GetError());
            return nullptr;
        }
        return std::make_unique<SdlContext>(_window, context);
    }

private:
    SDL_Window* _window;
};

}  // namespace

std::unique_ptr<GLDisplay> createSdlGLDisplay(SDL_Window* window) {
    return std::make_unique<SdlGLDisplay>(window);
}

}  // namespace host
