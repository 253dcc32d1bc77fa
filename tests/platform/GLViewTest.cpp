/*
 * Checks how GLView turns a frame size in pixels and a 640 x 960 design size into scale factors,
 * an effective design size, a viewport rectangle and a visible area for each resolution policy,
 * and how it maps point rectangles to GL viewport and scissor boxes. Each test builds
 * RecordingGLView objects on a log it never inspects, drives them through setDesignResolutionSize,
 * reads the results back through getters and releases each view at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/platform/ios/GLView.h"
#include "tests/support/DirectorFixture.h"

namespace engine {
namespace {

using test::DirectorFixture;
using test::RecordingGLView;

class GLViewTest : public DirectorFixture {};

TEST_F(GLViewTest, DesignResolutionPolicies) {
    // Worked numbers for the 640 x 1136 frame: SHOW_ALL takes the smaller ratio, min(640/640,
    // 1136/960) = 1, so the 640 x 960 viewport is centred at y = (1136 - 960) / 2 = 88. NO_BORDER
    // takes the larger ratio, 1.18333, giving a 757.333-wide viewport at x = (640 - 757.333) / 2 =
    // -58.6667 and a visible width of 640 / 1.18333 = 540.845 starting at 49.577.
    struct Case {
        const char* name;
        Size frame;
        ResolutionPolicy policy;
        float scaleX, scaleY;
        Size design;
        Rect viewport;
        Size visibleSize;
        Vec2 visibleOrigin;
    } cases[] = {
        {"fixed width, tall phone",
         {640, 1136},
         ResolutionPolicy::FIXED_WIDTH,
         1,
         1,
         {640, 1136},
         {0, 0, 640, 1136},
         {640, 1136},
         {0, 0}},
        {"fixed width, tablet",
         {1536, 2048},
         ResolutionPolicy::FIXED_WIDTH,
         2.4f,
         2.4f,
         {640, 854},
         {0, -0.8f, 1536, 2049.6f},
         {640, 854},
         {0, 0}},
        {"no border",
         {640, 1136},
         ResolutionPolicy::NO_BORDER,
         1136.0f / 960,
         1136.0f / 960,
         {640, 960},
         {-58.6667f, 0, 757.333f, 1136},
         {540.845f, 960},
         {49.577f, 0}},
        {"show all",
         {640, 1136},
         ResolutionPolicy::SHOW_ALL,
         1,
         1,
         {640, 960},
         {0, 88, 640, 960},
         {640, 960},
         {0, 0}},
        {"exact fit",
         {640, 1136},
         ResolutionPolicy::EXACT_FIT,
         1,
         1136.0f / 960,
         {640, 960},
         {0, 0, 640, 1136},
         {640, 960},
         {0, 0}},
        {"fixed height",
         {640, 1136},
         ResolutionPolicy::FIXED_HEIGHT,
         1136.0f / 960,
         1136.0f / 960,
         {541, 960},
         {-0.0917f, 0, 640.183f, 1136},
         {541, 960},
         {0, 0}},
    };
    std::vector<std::string> log;
    // The fixed policies rewrite one design side from the frame. FIXED_WIDTH on the tablet has
    // scale 1536 / 640 = 2.4 and height 2048 / 2.4 = 853.33, expected as 854, so the viewport is
    // 854 x 2.4 = 2049.6 tall and starts at (2048 - 2049.6) / 2 = -0.8. FIXED_HEIGHT gets 640 /
    // 1.18333 = 540.845, expected as 541, and offset -0.0917.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* view = new RecordingGLView(&log, c.frame.width, c.frame.height);
        view->setDesignResolutionSize(640, 960, c.policy);
        EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4);
        EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, c.design.width);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, c.design.height);
        const Rect& vp = view->getViewPortRect();
        EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 1e-3);
        EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 1e-3);
        EXPECT_NEAR(vp.size.width, c.viewport.size.width, 1e-3);
        EXPECT_NEAR(vp.size.height, c.viewport.size.height, 1e-3);
        EXPECT_NEAR(view->getVisibleSize().width, c.visibleSize.width, 1e-3);
        EXPECT_NEAR(view->getVisibleSize().height, c.visibleSize.height, 1e-3);
        EXPECT_NEAR(view->getVisibleOrigin().x, c.visibleOrigin.x, 1e-3);
        EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleOrigin.y, 1e-3);
        // The Director's window is the design area.
        EXPECT_FLOAT_EQ(Director::getInstance()->getWinSize().height, c.design.height);
        view->release();
    }
}

// After a valid SHOW_ALL setup, a call with a zero width changes neither the policy nor the design
// height. A view with a 0 x 0 frame keeps scale 1 and a zero-width viewport.
TEST_F(GLViewTest, ZeroDesignSizeIsIgnoredAndZeroFrameLeavesItUnapplied) {
    std::vector<std::string> log;
    auto* view = new RecordingGLView(&log, 640, 1136);
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);
    view->setDesignResolutionSize(0, 480, ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, 960);

    auto* empty = new RecordingGLView(&log, 0, 0);
    empty->setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(empty->getScaleX(), 1);
    EXPECT_FLOAT_EQ(empty->getViewPortRect().size.width, 0);
    view->release();
    empty->release();
}

TEST_F(GLViewTest, ViewportInPointsGoesThroughScaleAndOffset) {
    std::vector<std::string> log;
    auto* view = new RecordingGLView(&log, 640, 1136);
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);
    // With SHOW_ALL at scale 1 the viewport origin is (0, 88), so the point rectangle reaches GL
    // as x = 10, y = 20 + 88 = 108, with its size unchanged.
    view->setViewPortInPoints(10, 20, 100, 200);
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[1], 108);
    EXPECT_EQ(box[2], 100);
    EXPECT_EQ(box[3], 200);

    // Reading the scissor back yields the point values that went in, so getScissorRect removes the
    // same 88 offset and scale again.
    view->setScissorInPoints(10, 20, 100, 200);
    Rect scissor = view->getScissorRect();
    EXPECT_FLOAT_EQ(scissor.origin.x, 10);
    EXPECT_FLOAT_EQ(scissor.origin.y, 20);
    EXPECT_FLOAT_EQ(scissor.size.height, 200);
    view->release();
}

}  // namespace
}  // namespace engine
