/*
 * Gives tests a headless OpenGL ES 2 context with an offscreen framebuffer of its own, plus
 * CCEAGLViews in one headless window, and reads pixels back from either. The constructor builds
 * that framebuffer and leaves it bound. createView makes a view's context current, so makeCurrent
 * is needed before the fixture's framebuffer is used again. readViewPixels puts the caller's
 * framebuffer binding back, and the destructor drops the window before its own GL objects.
 */
#include "tests/support/GLTestContext.h"

#include <GLES2/gl2ext.h>

#include <utility>

#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/CCESRenderer.h"
#include "host/gl/GLContext.h"
#include "host/gl/Screen.h"
#include "host/gl/Window.h"

GLTestContext::GLTestContext(int pixelWidth, int pixelHeight)
    : _width(pixelWidth), _height(pixelHeight) {
    _context = host::GLContext::create(host::RenderingAPI::OpenGLES2);
    // On any failure the context pointer is emptied, which is what isValid reports; the GL names
    // then stay 0.
    if (!_context || !_context->makeCurrent()) {
        _context.reset();
        return;
    }
    glGenFramebuffers(1, &_framebuffer);
    glGenRenderbuffers(1, &_colorRenderbuffer);
    glGenRenderbuffers(1, &_depthRenderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, _width, _height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              _colorRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderbuffer);
    // One packed depth-stencil renderbuffer serves both the depth and the stencil attachment
    // points.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, _width, _height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              _depthRenderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              _depthRenderbuffer);
    // The colour renderbuffer is left bound, the same state that makeCurrent restores.
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    glViewport(0, 0, _width, _height);
    // An incomplete framebuffer counts as no context: the context is released from the thread
    // first, then freed.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        host::GLContext::setCurrentContext(nullptr);
        _context.reset();
    }
}

GLTestContext::~GLTestContext() {
    // Views first: each deletes its GL objects in its own context.
    _window.reset();
    if (_context) {
        // The framebuffer and renderbuffers belong to this context, so it is made current before
        // they are deleted.
        _context->makeCurrent();
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteRenderbuffers(1, &_colorRenderbuffer);
        glDeleteRenderbuffers(1, &_depthRenderbuffer);
        host::GLContext::setCurrentContext(nullptr);
    }
}

void GLTestContext::makeCurrent() {
    if (_context && _context->makeCurrent()) {
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    }
}

host::PixelImage GLTestContext::readPixels() {
    host::PixelImage image;
    if (!_context) {
        return image;
    }
    makeCurrent();
    host::readFramebufferPixels(_width, _height, &image);
    return image;
}

CCEAGLView* GLTestContext::createView(double width, double height, double scale,
                                      const std::string& pixelFormat, GLuint depthFormat) {
    // The window is made once, at the first view's size, and later views are added to that same
    // window.
    if (!_window) {
        _window = host::Window::createHeadless(host::makeRect(0, 0, width, height));
    }
    // The view takes its content scale from the main screen.
    host::Screen& screen = host::Screen::mainScreen();
    // The scale is put back right after creation, so other code that reads the main screen sees
    // its old value.
    const double savedScale = screen.getScale();
    screen.setScale(scale);
    std::unique_ptr<CCEAGLView> created = CCEAGLView::viewWithFrame(
        host::makeRect(0, 0, width, height), pixelFormat, depthFormat, false, nullptr, false, 0);
    screen.setScale(savedScale);
    if (!created) {
        return nullptr;
    }
    auto* view = static_cast<CCEAGLView*>(_window->addSubview(std::move(created)));
    // Sizing the renderer from the layer gives the surface its storage without drawing a frame.
    view->context()->makeCurrent();
    view->renderer()->resizeFromLayer(&view->getLayer());
    glViewport(0, 0, view->getWidth(), view->getHeight());
    return view;
}

host::PixelImage GLTestContext::readViewPixels(CCEAGLView* view) {
    host::PixelImage image;
    if (!view || !view->context() || !view->context()->makeCurrent()) {
        return image;
    }
    CCESRenderer* renderer = view->renderer();
    GLint savedFramebuffer = 0;
    // The binding in effect is saved and restored, so a caller drawing into another framebuffer is
    // left undisturbed.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->defaultFrameBuffer());
    const engine::Size size = renderer->backingSize();
    host::readFramebufferPixels(static_cast<int>(size.width), static_cast<int>(size.height),
                                &image);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
    return image;
}
