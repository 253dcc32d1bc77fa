/*
 * Tests for the GL context wrapper. They check that only OpenGL ES 2 contexts can be created and
 * how the current context is tracked when contexts are created and destroyed. They check that a
 * bound renderbuffer gets its pixel size and format from a layer, and that empty layers, null
 * layers and wrong targets are refused. They also cover presenting and capturing the presented
 * picture, keeping headless frames in flight bounded, and sharing objects within a share group.
 * The fixture makes a fresh ES 2 context current before each test and clears the current context
 * afterwards.
 */
#include "host/gl/GLContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "host/gl/Layer.h"

namespace {

/// A framebuffer whose colour renderbuffer gets its storage from a layer, as the GL view's does.
struct LayerSurface {
    // GL object names. They stay zero until the constructor generates them, and the destructor
    // deletes them.
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;

    LayerSurface() {
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        // Both objects are left bound so that renderbufferStorage(GL_RENDERBUFFER, ...) and
        // bound() act on this surface's renderbuffer. The framebuffer has its attachment but no
        // storage until a layer supplies it.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffer);
    }
    // GL reverts a binding to zero when a bound object is deleted, so no test is left pointing at
    // a dead name.
    ~LayerSurface() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
    }
    // Reads the renderbuffer that is currently bound, whichever it is, so it only describes this
    // surface while the constructor's binding is still in place.
    static GLint bound(GLenum parameter) {
        GLint value = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, parameter, &value);
        return value;
    }
};

// Bounds start at the origin and are given in points. The tests expect the pixel size to be points
// times scale, so 640 × 960 at scale 2 becomes 1280 × 1920.
host::Layer makeLayer(double width, double height, double scale, const char* format) {
    host::Layer layer;
    layer.setBounds(host::makeRect(0, 0, width, height));
    layer.setContentsScale(scale);
    host::DrawableProperties properties;
    properties.colorFormat = format;
    layer.setDrawableProperties(properties);
    return layer;
}

class GLContextTest : public ::testing::Test {
protected:
    // An ASSERT failing in SetUp stops the test before its body runs, so no body ever runs without
    // a current context.
    void SetUp() override {
        context = host::GLContext::create(host::RenderingAPI::OpenGLES2);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(context->makeCurrent());
    }
    // Clearing the current context here lets the next test start with none, which
    // CreationLeavesTheCurrentContextAloneAndDestructionClearsIt relies on.
    void TearDown() override { host::GLContext::setCurrentContext(nullptr); }

    std::unique_ptr<host::GLContext> context;
};

// Asking for ES 1 or ES 3 gives nullptr. An ES 2 context made while no window exists reports that
// it is not windowed.
TEST(GLContext, OnlyOpenGLES2CanBeCreated) {
    EXPECT_EQ(host::GLContext::create(host::RenderingAPI::OpenGLES1), nullptr);
    EXPECT_EQ(host::GLContext::create(host::RenderingAPI::OpenGLES3), nullptr);
    auto context = host::GLContext::create(host::RenderingAPI::OpenGLES2);
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->isWindowed());
    EXPECT_EQ(context->getAPI(), host::RenderingAPI::OpenGLES2);
}

// Creating a context does not make it current, even when another context already is. Destroying
// the current context leaves no context current, while the second context still exists.
TEST(GLContext, CreationLeavesTheCurrentContextAloneAndDestructionClearsIt) {
    auto first = host::GLContext::create(host::RenderingAPI::OpenGLES2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(host::GLContext::currentContext(), nullptr);
    ASSERT_TRUE(host::GLContext::setCurrentContext(first.get()));
    auto second = host::GLContext::create(host::RenderingAPI::OpenGLES2);
    EXPECT_EQ(host::GLContext::currentContext(), first.get());
    first.reset();
    EXPECT_EQ(host::GLContext::currentContext(), nullptr);
}

TEST_F(GLContextTest, RenderbufferStorageTakesTheLayersPixelSize) {
    struct Case {
        double width, height, scale;
        const char* format;
        GLint pixelWidth, pixelHeight;
        GLenum internalFormat;
    };
    // Each case is traced as points times scale: 320 × 568 at 3 gives 960 × 1704. The RGB565
    // colour format maps to GL_RGB565 and RGBA8 maps to GL_RGBA8_OES.
    const Case cases[] = {
        {640, 960, 1, host::kEAGLColorFormatRGBA8, 640, 960, GL_RGBA8_OES},
        {640, 960, 2, host::kEAGLColorFormatRGBA8, 1280, 1920, GL_RGBA8_OES},
        {320, 568, 3, host::kEAGLColorFormatRGB565, 960, 1704, GL_RGB565},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh surface, so each renderbuffer is given storage only once.
        LayerSurface surface;
        const host::Layer layer = makeLayer(c.width, c.height, c.scale, c.format);
        ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
        EXPECT_EQ(LayerSurface::bound(GL_RENDERBUFFER_WIDTH), c.pixelWidth);
        EXPECT_EQ(LayerSurface::bound(GL_RENDERBUFFER_HEIGHT), c.pixelHeight);
        EXPECT_EQ(LayerSurface::bound(GL_RENDERBUFFER_INTERNAL_FORMAT),
                  static_cast<GLint>(c.internalFormat));
        // A complete framebuffer shows that the attachment received usable storage, not just
        // reported sizes.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
}

// A layer of zero width, a null layer and a target other than GL_RENDERBUFFER each return false.
// The final glGetError check shows that refusing leaves no GL error behind.
TEST_F(GLContextTest, RenderbufferStorageRefusesEmptyLayersAndOtherTargets) {
    LayerSurface surface;
    const host::Layer empty = makeLayer(0, 960, 2, host::kEAGLColorFormatRGBA8);
    EXPECT_FALSE(context->renderbufferStorage(GL_RENDERBUFFER, &empty));
    EXPECT_FALSE(context->renderbufferStorage(GL_RENDERBUFFER, nullptr));
    const host::Layer layer = makeLayer(8, 8, 1, host::kEAGLColorFormatRGBA8);
    EXPECT_FALSE(context->renderbufferStorage(GL_TEXTURE_2D, &layer));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLContextTest, PresentKeepsThePictureForCaptureAndLeavesBindingsAlone) {
    host::PixelImage image;
    // Nothing has been presented yet, so there is nothing to capture.
    EXPECT_FALSE(context->capturePresented(&image));

    LayerSurface surface;
    // 4 × 3 points at scale 2 gives an 8 × 6 pixel renderbuffer, which matches the viewport below.
    const host::Layer layer = makeLayer(4, 3, 2, host::kEAGLColorFormatRGBA8);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
    glViewport(0, 0, 8, 6);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The top half blue: captured pictures have their top row first.
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so y 3 with height 3 covers rows 3 to 5. That is the top
    // half of the picture once it is captured top row first.
    glScissor(0, 3, 8, 3);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(host::GLContext::lastPresentingContext(), context.get());

    // The next frame draws over the renderbuffer; what was presented is what is captured now.
    ASSERT_TRUE(context->capturePresented(&image));
    ASSERT_EQ(image.width, 8);
    ASSERT_EQ(image.height, 6);
    // Pixels are RGBA bytes. (0, 0) is the top-left pixel, so it is blue, and (7, 5) is the
    // bottom-right pixel, so it is red.
    const std::uint8_t* top = image.pixel(0, 0);
    const std::uint8_t* bottom = image.pixel(7, 5);
    EXPECT_EQ((std::vector<int>{top[0], top[1], top[2], top[3]}),
              (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2], bottom[3]}),
              (std::vector<int>{255, 0, 0, 255}));

    // Presenting must hand back the caller's framebuffer and renderbuffer bindings unchanged.
    GLint framebuffer = 0;
    GLint renderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), surface.framebuffer);
    EXPECT_EQ(static_cast<GLuint>(renderbuffer), surface.renderbuffer);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Destroying the context that presented last clears lastPresentingContext, so it never points
    // at a freed context.
    context.reset();
    EXPECT_EQ(host::GLContext::lastPresentingContext(), nullptr);
}

TEST_F(GLContextTest, HeadlessPresentsKeepTheFramesInFlightBounded) {
    // No display paces these frames: presenting is what keeps the driver from queueing them all.
    LayerSurface surface;
    const host::Layer layer = makeLayer(32, 32, 1, host::kEAGLColorFormatRGBA8);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
    glViewport(0, 0, 32, 32);
    EXPECT_EQ(context->framesInFlight(), 0);
    // Four times the limit gives enough frames that unbounded queueing would exceed it.
    const int frames = 4 * host::GLContext::kMaxHeadlessFramesInFlight;
    int most = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        // Red ramps up to exactly 1.0 on the last frame, so reading red 255 after the loop proves
        // the last frame is the one captured.
        glClearColor(static_cast<float>(frame) / static_cast<float>(frames), 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        most = std::max(most, context->framesInFlight());
    }
    EXPECT_GT(most, 0);
    // The count seen right after each present must stay strictly under the constant, not merely
    // reach it.
    EXPECT_LT(most, host::GLContext::kMaxHeadlessFramesInFlight);
    // The last frame is the one presented, whole.
    host::PixelImage image;
    ASSERT_TRUE(context->capturePresented(&image));
    EXPECT_EQ(image.pixel(16, 16)[0], 255);
}

// The surface has its renderbuffer attached but never given storage, so there is nothing to
// present.
TEST_F(GLContextTest, PresentWithoutStorageFails) {
    LayerSurface surface;
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER));
}

// glIsTexture only reports a name as a texture after it has been bound once, which is why the
// texture is bound before the other contexts look for it. The context created with context.get()
// sees it; the one created without does not.
TEST_F(GLContextTest, ContextsOfOneShareGroupShareTextures) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    auto shared = host::GLContext::create(host::RenderingAPI::OpenGLES2, context.get());
    auto separate = host::GLContext::create(host::RenderingAPI::OpenGLES2);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(separate, nullptr);
    ASSERT_TRUE(shared->makeCurrent());
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(separate->makeCurrent());
    EXPECT_FALSE(glIsTexture(texture));
}

}  // namespace
