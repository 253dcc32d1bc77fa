/*
 * Runs the windowed present path without a display by using SDL's offscreen video driver. It
 * creates one window, skipping the test if none can be made, and checks that a second window is
 * refused. It then checks that a context created afterwards is windowed and that creating a shared
 * context leaves the current one alone. A layer-sized renderbuffer is set up, and a display link
 * on the main run loop draws and presents three refreshes. The test then checks that the drawing
 * context's state survived the presents and that the capture holds the last frame.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "host/app/DisplayLink.h"
#include "host/app/RunLoop.h"
#include "host/gl/GLContext.h"
#include "host/gl/Window.h"

namespace {

// SDL's offscreen video driver gives a real SDL window with an OpenGL ES surface and no display,
// so the windowed present path runs here as it does on a desktop.
TEST(Windowed, FramesPresentedToAnSdlWindowThroughTheRunLoop) {
    // The variable must be set before the window is created for SDL to pick the driver. The third
    // argument, 1, overwrites any value already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::unique_ptr<host::Window> window =
        host::Window::createWindowed(host::makeRect(0, 0, 64, 96), "test");
    if (!window) {
        GTEST_SKIP() << "SDL's offscreen video driver gives no OpenGL ES window here";
    }
    EXPECT_TRUE(window->isWindowed());
    // A second window is refused while the first one exists.
    EXPECT_EQ(host::Window::createWindowed(host::makeRect(0, 0, 8, 8), "second"), nullptr);

    auto context = host::GLContext::create(host::RenderingAPI::OpenGLES2);
    ASSERT_NE(context, nullptr);
    // Unlike the contexts in GLContextTest, which are made with no window, a context created after
    // the window exists is windowed.
    EXPECT_TRUE(context->isWindowed());
    ASSERT_TRUE(context->makeCurrent());
    {
        // A context sharing this one's objects, made without disturbing the current one.
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        auto shared = host::GLContext::create(host::RenderingAPI::OpenGLES2, context.get());
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(host::GLContext::currentContext(), context.get());
        ASSERT_TRUE(shared->makeCurrent());
        EXPECT_TRUE(glIsTexture(texture));
        ASSERT_TRUE(context->makeCurrent());
        // The texture is deleted back in the context that made it, once the shared context has
        // been shown to see it.
        glDeleteTextures(1, &texture);
    }

    // 64 × 96 points at scale 2 gives a 128 × 192 pixel renderbuffer, which matches the viewport.
    host::Layer layer;
    layer.setBounds(host::makeRect(0, 0, 64, 96));
    layer.setContentsScale(2.0);
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Here storage is given before the attachment is made, the reverse of LayerSurface's order,
    // and the framebuffer is still complete.
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 128, 192);

    int frames = 0;
    // presented starts true and stays true only while every present succeeds. Because &&
    // short-circuits, no present is attempted after a failure.
    bool presented = true;
    auto link = host::DisplayLink::create([&](host::DisplayLink&) {
        ++frames;
        // Green is frames × 0.25. The third frame gives 0.75, which is 191.25 as a byte, hence the
        // check for 191 ± 1 below.
        glClearColor(0.0f, frames * 0.25f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        presented = presented && context->presentRenderbuffer(GL_RENDERBUFFER);
    });
    link->addToRunLoop(host::RunLoop::main());
    window->makeKeyAndVisible();
    // Three refreshes call the display link three times, so frames ends at 3.
    host::RunLoop::main().runRefreshes(3);
    // The callback captures locals by reference, so the link is stopped before they can go out of
    // scope.
    link->invalidate();

    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(presented);
    // The present ran in a context of its own: this one's state is as the frame left it.
    EXPECT_EQ(host::GLContext::currentContext(), context.get());
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), framebuffer);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 128);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    host::PixelImage image;
    ASSERT_TRUE(context->capturePresented(&image));
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.height, 192);
    EXPECT_NEAR(image.pixel(64, 96)[1], 191, 1);

    // The GL objects are deleted while their context is still current, before the context and then
    // the window are destroyed.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    context.reset();
    window.reset();
}

}  // namespace
