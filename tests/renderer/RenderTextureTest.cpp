#include "engine/renderer/RenderTexture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "host/gl/PixelImage.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/DestructionLog.h"

#ifndef GL_DEPTH24_STENCIL8_OES
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif

namespace engine {
namespace {

using Rgba = std::array<int, 4>;

// Pixels of a texture, bottom row first as GL stores them, read through a framebuffer of the
// test's own; the framebuffer bound before is bound again.
host::PixelImage readTexture(const Texture2D* texture) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(),
                           0);
    host::PixelImage image;
    image.width = texture->getPixelsWide();
    image.height = texture->getPixelsHigh();
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return image;
}

::testing::AssertionResult pixelIs(const std::uint8_t* p, const Rgba& expected) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(p[i] - expected[i]) > 2) {
            return ::testing::AssertionFailure() << "pixel is " << int(p[0]) << " " << int(p[1])
                                                 << " " << int(p[2]) << " " << int(p[3]);
        }
    }
    return ::testing::AssertionSuccess();
}

void savePicture(const host::PixelImage& image, const char* name) {
    if (const char* folder = std::getenv("ENGINE_TEST_PICTURES")) {
        host::writePng(image, std::string(folder) + "/" + name);
    }
}

// Draws whatever is visited between begin and end, through a custom command of its own: where
// the renderer is at that moment (framebuffer and viewport).
struct Probe {
    Probe() {
        command.func = [this] {
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
            glGetIntegerv(GL_VIEWPORT, viewport.data());
        };
    }
    void queue(Renderer* renderer) {
        command.init(0);
        renderer->addCommand(&command);
    }
    CustomCommand command{nullptr};
    GLint framebuffer = -1;
    std::array<GLint, 4> viewport{};
};

// A node that, when drawn, captures its content into the render texture after a clear to
// opaque black, as a cross-fade captures a scene.
class CaptureNode : public Node {
public:
    static CaptureNode* create(RenderTexture* target, Node* content) {
        auto* node = new CaptureNode(target, content);
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override {
        _target->beginWithClear(0, 0, 0, 1);
        _content->visit();
        _target->end();
    }

private:
    CaptureNode(RenderTexture* target, Node* content) : _target(target), _content(content) {
        _target->retain();
        _content->retain();
    }
    ~CaptureNode() override {
        _target->release();
        _content->release();
    }
    RenderTexture* _target;
    Node* _content;
};

// A node that writes its name into a log when drawn, then runs a hook.
class DrawLogNode : public Node {
public:
    static DrawLogNode* create(const std::string& name, std::vector<std::string>* log) {
        auto* node = new DrawLogNode(log);
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override {
        _log->push_back(_name);
        if (onDraw) {
            const std::function<void()> hook = onDraw;
            hook();
        }
    }
    std::function<void()> onDraw;

private:
    explicit DrawLogNode(std::vector<std::string>* log) : _log(log) {}
    std::vector<std::string>* _log;
};

// The real frame loop drawing into a view of 64 × 64 pixels, whose framebuffer is not 0.
class RenderTextureTest : public test::FrameLoopFixture {
protected:
    void SetUp() override {
        test::FrameLoopFixture::SetUp();
        renderer = director->getRenderer();
        ASSERT_NE(renderer, nullptr);
    }

    // A red layer over the upper half of the 64 × 64 window.
    static LayerColor* upperHalfRed() {
        LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255));
        red->setContentSize(Size(64, 32));
        red->setPosition(0, 32);
        return red;
    }

    // An 8 × 8 texture of one colour.
    static Texture2D* solid(const Color4B& colour) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 64; ++i) {
            pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
        }
        return test::textureFromPixels(pixels, 8, 8, true);
    }

    // The Director's matrix stacks hold their bottom matrix alone: a pop changes nothing.
    ::testing::AssertionResult matrixStacksAtTheirBottom() {
        for (MATRIX_STACK_TYPE type : {MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW,
                                       MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION}) {
            const Mat4 top = director->getMatrix(type);
            Mat4 marked = top;
            marked.m[3] = 12345.0f;
            director->loadMatrix(type, marked);
            director->popMatrix(type);
            const bool bottom = director->getMatrix(type).m[3] == 12345.0f;
            director->loadMatrix(type, top);
            if (!bottom) {
                return ::testing::AssertionFailure() << "a matrix is left pushed";
            }
        }
        return ::testing::AssertionSuccess();
    }

    Renderer* renderer = nullptr;
};

// The lines of out that contain text.
int linesWith(const std::string& out, const std::string& text) {
    int count = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(RenderTextureTest, AClearAloneFillsTheTextureAndPutsBackWhatItChanged) {
    struct Case {
        const char* name;
        std::function<void(RenderTexture*)> begin;
    };
    const std::vector<Case> cases = {
        {"colour", [](RenderTexture* rt) { rt->beginWithClear(0, 0, 0, 1); }},
        {"colour and depth", [](RenderTexture* rt) { rt->beginWithClear(0, 0, 0, 1, 0.25f); }},
        {"colour, depth and stencil",
         [](RenderTexture* rt) { rt->beginWithClear(0, 0, 0, 1, 0.25f, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTexture* rt =
            RenderTexture::create(16, 8, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
        ASSERT_NE(rt, nullptr);
        // The fresh texture is transparent black.
        EXPECT_TRUE(pixelIs(readTexture(rt->getSprite()->getTexture()).pixel(3, 3), {0, 0, 0, 0}));

        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClearDepthf(0.5f);
        glClearStencil(3);
        director->setViewport();
        GLint framebufferBefore = 0;
        std::array<GLint, 4> viewportBefore{};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferBefore);
        glGetIntegerv(GL_VIEWPORT, viewportBefore.data());
        ASSERT_NE(framebufferBefore, 0);

        Probe probe;
        c.begin(rt);
        probe.queue(renderer);
        rt->end();
        renderer->render();

        const host::PixelImage pixels = readTexture(rt->getSprite()->getTexture());
        ASSERT_EQ(pixels.width, 16);
        ASSERT_EQ(pixels.height, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_TRUE(pixelIs(pixels.pixel(x, y), {0, 0, 0, 255})) << x << ", " << y;
            }
        }
        // Inside: the texture's framebuffer and its whole size.
        EXPECT_NE(probe.framebuffer, framebufferBefore);
        EXPECT_EQ(probe.viewport, (std::array<GLint, 4>{0, 0, 16, 8}));

        GLfloat colour[4] = {};
        GLfloat depth = 0;
        GLint stencil = 0;
        GLint framebufferAfter = 0;
        std::array<GLint, 4> viewportAfter{};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
        glGetIntegerv(GL_VIEWPORT, viewportAfter.data());
        EXPECT_FLOAT_EQ(colour[0], 0.25f);
        EXPECT_FLOAT_EQ(colour[1], 0.5f);
        EXPECT_FLOAT_EQ(colour[2], 0.75f);
        EXPECT_FLOAT_EQ(colour[3], 1.0f);
        EXPECT_FLOAT_EQ(depth, 0.5f);
        EXPECT_EQ(stencil, 3);
        EXPECT_EQ(framebufferAfter, framebufferBefore);
        EXPECT_EQ(viewportAfter, viewportBefore);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(RenderTextureTest, AHalfRedSceneIsCapturedAndShownUpright) {
    RenderTexture* rt = RenderTexture::create(64, 64);
    ASSERT_NE(rt, nullptr);
    Node* content = Node::create();
    content->addChild(upperHalfRed());
    rt->beginWithClear(0, 0, 0, 1);
    content->visit();
    rt->end();
    renderer->render();

    // GL keeps the bottom row first: red in the upper rows.
    const host::PixelImage stored = readTexture(rt->getSprite()->getTexture());
    EXPECT_TRUE(pixelIs(stored.pixel(10, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(stored.pixel(10, 10), {0, 0, 0, 255}));

    // The sprite, centred on the window, shows it the right way up.
    Scene* scene = Scene::create();
    rt->setPosition(32, 32);
    scene->addChild(rt);
    director->runFirstScene(scene);
    frame();
    const host::PixelImage shown = GLTestContext::readViewPixels(view);
    savePicture(shown, "render-texture-upright.png");
    // Rows of the view image run from the top.
    EXPECT_TRUE(pixelIs(shown.pixel(10, 10), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(shown.pixel(50, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(shown.pixel(10, 50), {0, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(shown.pixel(50, 60), {0, 0, 0, 255}));
}

TEST_F(RenderTextureTest, CommandsBetweenBeginAndEndLandInTheTextureWhateverWasQueuedBefore) {
    RenderTexture* rt = RenderTexture::create(64, 64);
    ASSERT_NE(rt, nullptr);
    rt->retain();

    // Sprites, so that both sides are quads the renderer batches: green over the window, at a
    // higher global Z and visited before the capture; captured, red over the upper half.
    Scene* scene = Scene::create();
    Sprite* green = Sprite::createWithTexture(solid(Color4B(0, 255, 0, 255)));
    green->setScale(8);
    green->setPosition(32, 32);
    green->setGlobalZOrder(1);
    scene->addChild(green);
    Sprite* red = Sprite::createWithTexture(solid(Color4B(255, 0, 0, 255)));
    red->setScale(8, 4);
    red->setPosition(32, 48);
    Node* content = Node::create();
    content->addChild(red);
    scene->addChild(CaptureNode::create(rt, content));

    director->runFirstScene(scene);
    frame();

    const host::PixelImage stored = readTexture(rt->getSprite()->getTexture());
    savePicture(stored, "render-texture-captured.png");
    EXPECT_TRUE(pixelIs(stored.pixel(10, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(stored.pixel(10, 10), {0, 0, 0, 255}));
    // The window got the green sprite and nothing of the capture.
    const host::PixelImage shown = GLTestContext::readViewPixels(view);
    EXPECT_TRUE(pixelIs(shown.pixel(10, 10), {0, 255, 0, 255}));
    EXPECT_TRUE(pixelIs(shown.pixel(10, 50), {0, 255, 0, 255}));
    rt->release();
}

TEST_F(RenderTextureTest, TheTextureHasThePixelsOfTheContentScaleAndTheRectangleStaysInPoints) {
    director->setContentScaleFactor(2);
    RenderTexture* rt = RenderTexture::create(640, 960);
    ASSERT_NE(rt, nullptr);
    Texture2D* texture = rt->getSprite()->getTexture();
    EXPECT_EQ(texture->getPixelsWide(), 1280);
    EXPECT_EQ(texture->getPixelsHigh(), 1920);
    EXPECT_TRUE(rt->getSprite()->getContentSize().equals(Size(640, 960)));
    EXPECT_TRUE(rt->getSprite()->isFlippedY());

    Probe probe;
    rt->begin();
    probe.queue(renderer);
    rt->end();
    renderer->render();
    EXPECT_EQ(probe.viewport, (std::array<GLint, 4>{0, 0, 1280, 1920}));
    director->setContentScaleFactor(1);
}

TEST_F(RenderTextureTest, SizesAndFormatsGLCannotDrawIntoGiveNoRenderTexture) {
    const int most = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(most, 0);
    GLint framebufferBefore = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferBefore);
    struct Case {
        const char* name;
        int w, h;
        float scale;
        Texture2D::PixelFormat format;
        GLuint depthStencilFormat;
    };
    const auto rgba = Texture2D::PixelFormat::RGBA8888;
    const std::vector<Case> cases = {
        {"no width", 0, 16, 1, rgba, 0},
        {"negative height", 16, -4, 1, rgba, 0},
        {"wider than a texture can be", most + 1, 1, 1, rgba, 0},
        {"too wide only at the content scale", most / 2 + 1, 1, 2, rgba, 0},
        {"too large to count in int", 1 << 30, 1 << 30, 1, rgba, 0},
        {"a colour format as the depth attachment", 16, 16, 1, rgba, GL_RGBA4},
        {"an alpha-only texture, which GL cannot draw into", 16, 16, 1, Texture2D::PixelFormat::A8,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director->setContentScaleFactor(c.scale);
        EXPECT_EQ(RenderTexture::create(c.w, c.h, c.format, c.depthStencilFormat), nullptr);
        GLint framebufferAfter = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
        EXPECT_EQ(framebufferAfter, framebufferBefore);
        // GL errors of the refused attachments are not left for the next caller to trip on.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    director->setContentScaleFactor(1);
    EXPECT_NE(RenderTexture::create(16, 16), nullptr);
}

// A render texture that draws its children itself draws each once in a frame, also when one of
// them takes itself out and puts itself back in its own draw.
TEST_F(RenderTextureTest, AChildThatPutsItselfBackInItsDrawLeavesNoSiblingUndrawn) {
    RenderTexture* rt = RenderTexture::create(64, 64);
    ASSERT_NE(rt, nullptr);
    rt->setAutoDraw(true);
    std::vector<std::string> drawn;
    std::vector<DrawLogNode*> children;
    for (const char* name : {"a", "b", "c", "d"}) {
        children.push_back(DrawLogNode::create(name, &drawn));
        rt->addChild(children.back());
    }
    DrawLogNode* b = children[1];
    b->onDraw = [b, rt] {
        b->onDraw = nullptr;
        const RefPtr<Node> held(b);
        b->removeFromParentAndCleanup(false);
        rt->addChild(b);
    };
    Scene* scene = Scene::create();
    scene->addChild(rt);
    director->runFirstScene(scene);
    frame();
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(RenderTextureTest, ATextureThatDrawsItselfInsideItsOwnCaptureLeavesTheFrameToEnd) {
    // Drawing automatically, the texture begins itself again when the capture's visit reaches it:
    // its group is queued into itself, which the renderer draws once instead of for ever.
    RenderTexture* rt = RenderTexture::create(64, 64);
    ASSERT_NE(rt, nullptr);
    rt->setAutoDraw(true);
    Node* content = Node::create();
    content->addChild(rt);
    Scene* scene = Scene::create();
    scene->addChild(CaptureNode::create(rt, content));
    director->runFirstScene(scene);

    testing::internal::CaptureStdout();
    frame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Renderer: group command inside its own render queue"), std::string::npos)
        << out;
}

// Render texture a begun inside b begun inside a, each begin closed by its end, as an outer
// capture that holds a capture of its own holding the first again.
TEST_F(RenderTextureTest, NestedCapturesPutBackWhatWasBoundBeforeEachBegin) {
    RenderTexture* a = RenderTexture::create(16, 8);
    RenderTexture* b = RenderTexture::create(8, 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    director->setViewport();
    GLint framebufferBefore = 0;
    std::array<GLint, 4> viewportBefore{};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferBefore);
    glGetIntegerv(GL_VIEWPORT, viewportBefore.data());
    const Mat4 projectionBefore = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    Probe inA, inB, inBAfterA, inAAfterB, after;
    a->begin();
    inA.queue(renderer);
    b->begin();
    inB.queue(renderer);
    a->begin();
    a->end();
    inBAfterA.queue(renderer);
    b->end();
    inAAfterB.queue(renderer);
    a->end();
    after.queue(renderer);
    testing::internal::CaptureStdout();
    renderer->render();
    const std::string out = testing::internal::GetCapturedStdout();

    // a's group, queued again inside b's, is met inside itself there and skipped.
    EXPECT_NE(out.find("Renderer: group command inside its own render queue"), std::string::npos)
        << out;
    EXPECT_NE(inA.framebuffer, framebufferBefore);
    EXPECT_NE(inB.framebuffer, framebufferBefore);
    EXPECT_NE(inB.framebuffer, inA.framebuffer);
    EXPECT_EQ(inA.viewport, (std::array<GLint, 4>{0, 0, 16, 8}));
    EXPECT_EQ(inB.viewport, (std::array<GLint, 4>{0, 0, 8, 4}));
    // Each end puts back what its begin found, the enclosing capture's framebuffer and viewport.
    EXPECT_EQ(inBAfterA.framebuffer, inB.framebuffer);
    EXPECT_EQ(inBAfterA.viewport, inB.viewport);
    EXPECT_EQ(inAAfterB.framebuffer, inA.framebuffer);
    EXPECT_EQ(inAAfterB.viewport, inA.viewport);
    EXPECT_EQ(after.framebuffer, framebufferBefore);
    EXPECT_EQ(after.viewport, viewportBefore);
    GLint framebufferAfter = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
    EXPECT_EQ(framebufferAfter, framebufferBefore);
    const Mat4 projectionAfter = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(projectionAfter.m[i], projectionBefore.m[i]) << i;
    }
}

TEST_F(RenderTextureTest, AnEndWithoutABeginChangesNothingAndSaysSo) {
    RenderTexture* rt = RenderTexture::create(16, 8);
    ASSERT_NE(rt, nullptr);
    director->setViewport();
    glViewport(1, 2, 30, 40);
    GLint framebufferBefore = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferBefore);

    testing::internal::CaptureStdout();
    rt->end();
    renderer->render();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("RenderTexture: an end without a begin"), std::string::npos) << out;
    GLint framebufferAfter = 0;
    std::array<GLint, 4> viewportAfter{};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
    glGetIntegerv(GL_VIEWPORT, viewportAfter.data());
    EXPECT_EQ(framebufferAfter, framebufferBefore);
    EXPECT_EQ(viewportAfter, (std::array<GLint, 4>{1, 2, 30, 40}));
    director->setViewport();
}

TEST_F(RenderTextureTest, NestedCapturesInTheSceneLeaveEveryFrameDrawnOnTheScreen) {
    RenderTexture* a = RenderTexture::create(64, 64);
    RenderTexture* b = RenderTexture::create(32, 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // a captures b's capture, which captures a's again, which holds the red upper half; the
    // green sprite over the window is drawn after them all.
    Node* inner = Node::create();
    inner->addChild(upperHalfRed());
    Node* middle = Node::create();
    middle->addChild(CaptureNode::create(a, inner));
    Node* outer = Node::create();
    outer->addChild(CaptureNode::create(b, middle));
    Scene* scene = Scene::create();
    scene->addChild(CaptureNode::create(a, outer));
    Sprite* green = Sprite::createWithTexture(solid(Color4B(0, 255, 0, 255)));
    green->setScale(8);
    green->setPosition(32, 32);
    scene->addChild(green);
    director->runFirstScene(scene);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        testing::internal::CaptureStdout();
        frame();
        testing::internal::GetCapturedStdout();
        const host::PixelImage shown = GLTestContext::readViewPixels(view);
        savePicture(shown, "render-texture-nested.png");
        EXPECT_TRUE(pixelIs(shown.pixel(10, 10), {0, 255, 0, 255}));
        EXPECT_TRUE(pixelIs(shown.pixel(50, 50), {0, 255, 0, 255}));
        // The inner capture drew into a, whose group it is part of.
        const host::PixelImage stored = readTexture(a->getSprite()->getTexture());
        EXPECT_TRUE(pixelIs(stored.pixel(10, 50), {255, 0, 0, 255}));
        EXPECT_TRUE(pixelIs(stored.pixel(10, 10), {0, 0, 0, 255}));
    }
}

// A canvas the game holds alone (a paint layer, a snapshot it drops at the end of a level): begun,
// drawn into, ended and shown in an update, then let go in the same update. The frame still draws
// what was queued of it, and it goes once the frame's render is over.
TEST_F(RenderTextureTest, ATextureTheGameLetsGoInTheUpdateThatPaintedItIsDrawnInThatFrame) {
    director->runFirstScene(Scene::create());
    // Made by the game and held by it alone.
    std::vector<std::string> gone;
    RenderTexture* canvas = new test::Logged<RenderTexture>(&gone, "canvas");
    ASSERT_TRUE(canvas->initWithWidthAndHeight(64, 64, Texture2D::PixelFormat::RGBA8888, 0));
    canvas->setPosition(32, 32);
    // A red sprite of another texture over the upper half, which the game keeps.
    Sprite* red = Sprite::createWithTexture(solid(Color4B(255, 0, 0, 255)));
    red->setScale(8, 4);
    red->setPosition(32, 48);
    red->retain();
    frame();

    director->getScheduler()->schedulePerFrame(
        [&canvas, red](float) {
            if (canvas == nullptr) {
                return;
            }
            canvas->beginWithClear(0, 0, 0, 1);
            red->visit();
            canvas->end();
            canvas->visit();
            canvas->release();
            canvas = nullptr;
        },
        this, 0, false);
    frame();
    director->getScheduler()->unscheduleUpdate(this);
    EXPECT_EQ(gone, std::vector<std::string>{"canvas"});
    const host::PixelImage shown = GLTestContext::readViewPixels(view);
    savePicture(shown, "render-texture-let-go.png");
    EXPECT_TRUE(pixelIs(shown.pixel(10, 10), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(shown.pixel(50, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(shown.pixel(10, 50), {0, 0, 0, 255}));
    red->release();
}

// One mistake with a capture costs at most the frame it is made in: whatever it left open is
// closed at the frame's end with one log line, every later frame shows the scene on the screen,
// nothing piles up from frame to frame, and a capture begun and ended properly works again.
TEST_F(RenderTextureTest, ACaptureLeftOpenAtTheFramesEndIsClosedAndLaterFramesShowTheScene) {
    struct Case {
        const char* name;
        // The game's update in the frames after the first: the mistake is made in frame 1.
        std::function<void(int update, RenderTexture* a, RenderTexture* b, Node* content)> update;
    };
    const std::vector<Case> cases = {
        {"begin in one update, end in the next",
         [](int update, RenderTexture* a, RenderTexture*, Node* content) {
             if (update == 1) {
                 a->begin();
                 content->visit();
             } else if (update == 2) {
                 a->end();
             }
         }},
        {"begin never ended",
         [](int update, RenderTexture* a, RenderTexture*, Node* content) {
             if (update == 1) {
                 a->begin();
                 content->visit();
             }
         }},
        {"beginWithClear never ended",
         [](int update, RenderTexture* a, RenderTexture*, Node* content) {
             if (update == 1) {
                 a->beginWithClear(0, 0, 1, 1, 0.5f);
                 content->visit();
             }
         }},
        {"nested capture, the inner one left open",
         [](int update, RenderTexture* a, RenderTexture* b, Node* content) {
             if (update == 1) {
                 a->beginWithClear(0, 0, 1, 1);
                 b->beginWithClear(0, 0, 1, 1);
                 content->visit();
                 a->end();
             }
         }},
    };
    Scene* scene = Scene::create();
    Sprite* green = Sprite::createWithTexture(solid(Color4B(0, 255, 0, 255)));
    green->setScale(8);
    green->setPosition(32, 32);
    scene->addChild(green);
    director->runFirstScene(scene);
    frame();
    GLint screen = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    ASSERT_TRUE(matrixStacksAtTheirBottom());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<RenderTexture> a(RenderTexture::create(64, 64));
        const RefPtr<RenderTexture> b(RenderTexture::create(32, 32));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const RefPtr<Node> content(Node::create());
        content->addChild(upperHalfRed());
        // Frame 1 makes the mistake; the last frame makes a capture properly.
        const int last = 6;
        int update = 0;
        director->getScheduler()->schedulePerFrame(
            [&](float) {
                ++update;
                if (update == last) {
                    a->beginWithClear(0, 0, 0, 1);
                    content->visit();
                    a->end();
                } else {
                    c.update(update, a.get(), b.get(), content.get());
                }
            },
            this, 0, false);

        testing::internal::CaptureStdout();
        for (int i = 1; i <= last; ++i) {
            SCOPED_TRACE(i);
            frame();
            GLint bound = -1;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            EXPECT_EQ(bound, screen);
            EXPECT_TRUE(matrixStacksAtTheirBottom());
            if (i > 1) {
                const host::PixelImage shown = GLTestContext::readViewPixels(view);
                EXPECT_TRUE(pixelIs(shown.pixel(10, 10), {0, 255, 0, 255}));
                EXPECT_TRUE(pixelIs(shown.pixel(50, 50), {0, 255, 0, 255}));
            }
        }
        const std::string out = testing::internal::GetCapturedStdout();
        director->getScheduler()->unscheduleUpdate(this);
        EXPECT_EQ(linesWith(out, "left"), 1) << out;
        EXPECT_NE(out.find("a render texture's capture"), std::string::npos) << out;
        // The proper capture drew the red upper half into the texture again.
        const host::PixelImage stored = readTexture(a->getSprite()->getTexture());
        EXPECT_TRUE(pixelIs(stored.pixel(10, 50), {255, 0, 0, 255}));
        EXPECT_TRUE(pixelIs(stored.pixel(10, 10), {0, 0, 0, 255}));
    }
}

}  // namespace
}  // namespace engine
