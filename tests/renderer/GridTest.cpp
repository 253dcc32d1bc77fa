#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/actions/StopGrid.h"
#include "engine/core/Director.h"
#include "engine/math/MathUtils.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "engine/renderer/Grabber.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TiledGrid3D.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/NodeGrid.h"
#include "engine/scene/Scene.h"
#include "host/app/RunLoop.h"
#include "host/gl/PixelImage.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

// A Director whose window is a recording view of the given size: grids are made in the test's
// own GL context, nothing is drawn.
class GridGeometryTest : public test::RendererFixture {
protected:
    void useWindow(float width, float height) {
        auto* view = new test::RecordingGLView(&log, width, height);
        Director::getInstance()->setGLView(view);
        view->release();
    }
    std::vector<std::string> log;
};

TEST_F(GridGeometryTest, AnEightByTwelveGridOnA640By960WindowHasTilesOf80Points) {
    useWindow(640, 960);
    TiledGrid3D* grid = TiledGrid3D::create(Size(8, 12));
    ASSERT_NE(grid, nullptr);

    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 1024);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 1024);
    EXPECT_FLOAT_EQ(grid->getStep().x, 80);
    EXPECT_FLOAT_EQ(grid->getStep().y, 80);
    EXPECT_EQ(grid->getTileCount(), 96);
    EXPECT_FALSE(grid->isActive());

    // Tile (2, 3) is tile 2 × 12 + 3 = 27; its corners bottom-left, bottom-right, top-left,
    // top-right start at float 324.
    const std::array<float, 12> tile = {160, 240, 0, 240, 240, 0, 160, 320, 0, 240, 320, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(grid->getVertices()[324 + i], tile[i]) << i;
    }
    const Quad3 quad = grid->getOriginalTile(Vec2(2, 3));
    EXPECT_FLOAT_EQ(quad.tr.x, 240);
    EXPECT_FLOAT_EQ(quad.tr.y, 320);

    // Texture coordinates reach 640 / 1024 across and 960 / 1024 up, at the last tile's top-right.
    const GLfloat* last = grid->getTexCoordinates() + 95 * 8;
    EXPECT_FLOAT_EQ(last[6], 0.625f);
    EXPECT_FLOAT_EQ(last[7], 0.9375f);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[27 * 8], 160.0f / 1024);

    // 576 indices, each tile's two triangles over its own four corners.
    const GLushort* indices = grid->getIndices();
    const std::array<GLushort, 6> second = {4, 5, 6, 5, 6, 7};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(indices[6 + i], second[i]);
    }
    EXPECT_EQ(indices[575], 95 * 4 + 3);

    // Outside the grid nothing is written and zeros are read.
    grid->setTile(Vec2(8, 0), grid->getOriginalTile(Vec2(0, 0)));
    EXPECT_FLOAT_EQ(grid->getOriginalTile(Vec2(-1, 0)).tr.x, 0);
}

TEST_F(GridGeometryTest, GridSizesAndWindowsThatMakeNoGridGiveNull) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Size window;
        Size grid;
        bool made;
    };
    const Case cases[] = {
        {"8 x 12", Size(640, 960), Size(8, 12), true},
        {"the most tiles", Size(640, 960), Size(128, 128), true},
        {"one tile too many", Size(640, 960), Size(129, 128), false},
        {"no column", Size(640, 960), Size(0, 12), false},
        {"no row", Size(640, 960), Size(8, 0.5f), false},
        {"negative", Size(640, 960), Size(-8, 12), false},
        {"not a number", Size(640, 960), Size(nan, 12), false},
        {"a window of size 0", Size(0, 0), Size(8, 12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useWindow(c.window.width, c.window.height);
        EXPECT_EQ(TiledGrid3D::create(c.grid) != nullptr, c.made);
    }
}

TEST_F(GridGeometryTest, TheGrabberDrawsIntoItsTextureAndPutsBackTheFramebufferAndClearColour) {
    useWindow(64, 64);
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    Grabber* grabber = grid->getGrabber();

    // A framebuffer of the test's own is bound, not the fixture's and not 0.
    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 8, 8);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);

    EXPECT_TRUE(grabber->grab(grid->getTexture()));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), framebuffer);

    grabber->beforeRender(grid->getTexture());
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), grabber->getFramebuffer());
    // Cleared to transparent black.
    std::array<GLubyte, 4> pixel{1, 1, 1, 1};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(pixel, (std::array<GLubyte, 4>{0, 0, 0, 0}));

    grabber->afterRender(grid->getTexture());
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), framebuffer);
    std::array<GLfloat, 4> clear{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
    EXPECT_EQ(clear, (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 1.0f}));

    glBindFramebuffer(GL_FRAMEBUFFER, gl.getFramebuffer());
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The real frame loop drawing into a view of 640 × 960 pixels (whose framebuffer is not 0) in
// the 2D projection: a grid node over a red window with a blue and a green block.
class GridPixelTest : public test::RendererFixture {
protected:
    void SetUp() override {
        test::RendererFixture::SetUp();
        view = gl.createView(640, 960, 1);
        ASSERT_NE(view, nullptr);
        director = Director::getInstance();
        director->setGLView(GLViewImpl::createWithEAGLView(view));
        // The orthographic projection puts points on pixel centres, so that the capture and the
        // plain drawing can be compared pixel for pixel; the perspective one shifts edges by a
        // fraction of a pixel, which the grid texture's filtering turns into blended edge rows.
        director->setProjection(Director::Projection::_2D);

        nodeGrid = NodeGrid::create();
        nodeGrid->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
        LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 255));
        blue->setContentSize(Size(200, 100));
        blue->setPosition(40, 30);
        nodeGrid->addChild(blue);
        LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255));
        green->setContentSize(Size(100, 200));
        green->setPosition(430, 700);
        nodeGrid->addChild(green);
        Scene* scene = Scene::create();
        scene->addChild(nodeGrid);
        director->runFirstScene(scene);
    }

    host::PixelImage frame() {
        host::RunLoop::main().runRefreshes(1);
        return GLTestContext::readViewPixels(view);
    }

    // Switches an active grid of 8 x 12 tiles on the node and draws a frame through it; answers
    // what it shows, and the frame buffer bound after it, the screen's.
    host::PixelImage drawThroughAGrid(GLint* screen) {
        TiledGrid3D* grid = TiledGrid3D::create(Size(8, 12));
        EXPECT_NE(grid, nullptr);
        if (grid != nullptr) {
            nodeGrid->setGrid(grid);
            grid->setActive(true);
        }
        const host::PixelImage shown = frame();
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, screen);
        return shown;
    }

    // Whether the pixels agree within 1, inside the rectangle (view rows from the top) with
    // inside, elsewhere with outside.
    static ::testing::AssertionResult samePicture(const host::PixelImage& actual,
                                                  const host::PixelImage& outside,
                                                  const host::PixelImage* inside = nullptr,
                                                  std::array<int, 4> rect = {0, 0, 0, 0}) {
        if (actual.width != outside.width || actual.height != outside.height) {
            return ::testing::AssertionFailure() << "sizes differ";
        }
        for (int y = 0; y < actual.height; ++y) {
            for (int x = 0; x < actual.width; ++x) {
                const bool in =
                    x >= rect[0] && x < rect[0] + rect[2] && y >= rect[1] && y < rect[1] + rect[3];
                const std::uint8_t* expected = (in ? inside : &outside)->pixel(x, y);
                const std::uint8_t* p = actual.pixel(x, y);
                for (int i = 0; i < 4; ++i) {
                    if (std::abs(p[i] - expected[i]) > 1) {
                        return ::testing::AssertionFailure()
                               << "pixel (" << x << ", " << y << ") is " << int(p[0]) << " "
                               << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
                    }
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    CCEAGLView* view = nullptr;
    Director* director = nullptr;
    NodeGrid* nodeGrid = nullptr;
};

TEST_F(GridPixelTest, AnActiveGridWithWholeTilesDrawsWhatThePlainNodeDrawsInOneMoreDrawCall) {
    struct Case {
        const char* name;
        float scale;
        Size gridSize;
    };
    const Case cases[] = {
        {"8 x 12 tiles", 1, Size(8, 12)},
        {"64 x 64 tiles", 1, Size(64, 64)},
        {"content scale 2", 2, Size(8, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director->setContentScaleFactor(c.scale);
        const host::PixelImage plain = frame();
        const unsigned int plainBatches = director->getRenderer()->getDrawnBatches();

        TiledGrid3D* grid = TiledGrid3D::create(c.gridSize);
        ASSERT_NE(grid, nullptr);
        nodeGrid->setGrid(grid);
        grid->setActive(true);
        const host::PixelImage gridded = frame();
        EXPECT_TRUE(samePicture(gridded, plain));
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), plainBatches + 1);

        grid->setActive(false);
        nodeGrid->setGrid(nullptr);
    }
    director->setContentScaleFactor(1);
}

TEST_F(GridPixelTest, ATileOffShowsTheClearColourAndStopGridDrawsPlainlyInTheSameProjection) {
    nodeGrid->setVisible(false);
    const host::PixelImage cleared = frame();
    nodeGrid->setVisible(true);
    const host::PixelImage plain = frame();
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());

    TiledGrid3D* grid = TiledGrid3D::create(Size(8, 12));
    ASSERT_NE(grid, nullptr);
    nodeGrid->setGrid(grid);
    grid->setActive(true);
    grid->setTile(Vec2(0, 0), Quad3());
    // Tile (0, 0) is the bottom-left 80 × 80 points: the bottom rows of the view image.
    EXPECT_TRUE(samePicture(frame(), plain, &cleared, {0, 880, 80, 80}));

    nodeGrid->runAction(StopGrid::create());
    const host::PixelImage stopped = frame();
    EXPECT_FALSE(grid->isActive());
    EXPECT_TRUE(samePicture(stopped, plain));
    const Mat4& after = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(after.m[i], projection.m[i]) << i;
    }
    std::array<GLint, 4> viewportAfter{};
    glGetIntegerv(GL_VIEWPORT, viewportAfter.data());
    EXPECT_EQ(viewportAfter, viewport);
}

// A child whose draw visits a node into the frame, once at a time.
class VisitingNode : public Node {
public:
    static VisitingNode* create(Node* visited) {
        auto* node = new VisitingNode(visited);
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        if (!_inside) {
            _inside = true;
            _visited->visit(renderer, transform, flags);
            _inside = false;
        }
    }

private:
    explicit VisitingNode(Node* visited) : _visited(visited) {}
    Node* _visited;
    bool _inside = false;
};

TEST_F(GridPixelTest, AGridWhoseDrawVisitsItsNodeAgainLeavesEveryFrameDrawnOnTheScreen) {
    GLint screen = -1;
    const host::PixelImage gridded = drawThroughAGrid(&screen);

    // The grid met inside itself is drawn once; each capture puts back what it found bound.
    nodeGrid->addChild(VisitingNode::create(nodeGrid));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        testing::internal::CaptureStdout();
        const host::PixelImage shown = frame();
        testing::internal::GetCapturedStdout();
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, screen);
        EXPECT_TRUE(samePicture(shown, gridded));
    }
}

// A child whose draw throws once, as a game's may.
class ThrowingNode : public Node {
public:
    static ThrowingNode* create() {
        auto* node = new ThrowingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override {
        if (!_thrown) {
            _thrown = true;
            throw std::runtime_error("a draw that throws");
        }
    }

private:
    bool _thrown = false;
};

// A visit of the grid node that a throw cuts short between its start and its end of drawing
// leaves its capture and its render group open: the frame after it closes them at its end, with
// one log line, and every later frame shows the grid on the screen.
TEST_F(GridPixelTest, AGridVisitCutShortByAThrowCostsAtMostTheFrameAfterIt) {
    GLint screen = -1;
    const host::PixelImage gridded = drawThroughAGrid(&screen);

    nodeGrid->addChild(ThrowingNode::create());
    EXPECT_THROW(nodeGrid->visit(), std::runtime_error);

    testing::internal::CaptureStdout();
    frame();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const host::PixelImage shown = frame();
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, screen);
        EXPECT_TRUE(samePicture(shown, gridded));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("left a grid's capture"), std::string::npos) << out;
    EXPECT_EQ(out.find("left"), out.rfind("left")) << out;
}

}  // namespace
}  // namespace engine
