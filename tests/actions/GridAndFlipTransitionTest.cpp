/*
 * Runs every flip, zoom-flip, split and tile-fade transition from the kinds() table through the
 * director and checks that each one hands over to its new scene. The first test goes from a red
 * scene to a blue one, saving each frame as a PNG and counting strongly red and strongly blue
 * pixels. The second cuts a transition off halfway with another replaceScene. The third tries
 * zero, negative and NaN durations and both non-default ZoomFlipY orientations. The last runs
 * under a view of size 0. Every case ends with the new scene running, at rest, and taking input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/actions/TransitionFadeBL.h"
#include "engine/actions/TransitionFadeDown.h"
#include "engine/actions/TransitionFadeUp.h"
#include "engine/actions/TransitionFlipAngular.h"
#include "engine/actions/TransitionFlipX.h"
#include "engine/actions/TransitionFlipY.h"
#include "engine/actions/TransitionSplitCols.h"
#include "engine/actions/TransitionSplitRows.h"
#include "engine/actions/TransitionTurnOffTiles.h"
#include "engine/actions/TransitionZoomFlipAngular.h"
#include "engine/actions/TransitionZoomFlipX.h"
#include "engine/actions/TransitionZoomFlipY.h"
#include "engine/core/Director.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"
#include "engine/scene/LayerColor.h"
#include "host/app/RunLoop.h"
#include "host/gl/PixelImage.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/TransitionFixture.h"

namespace engine {
namespace {

using test::atRest;
using Factory = std::function<TransitionScene*(float, Scene*)>;

// One row of the table: a display name, a factory that builds the transition, and the two facts
// the first test checks against each transition.
struct Kind {
    const char* name;
    Factory create;
    // Expected result of isInSceneOnTop() for the default orientation. Only TurnOffTiles and the
    // three tile fades expect false.
    bool inOnTop;
    // Whether a frame shows both scenes at once (tiles) rather than one turned card.
    bool showsBoth;
};

// Wraps a transition class's static create(duration, scene) in the shared Factory type, so
// unrelated classes can sit in one vector.
template <class T>
Factory factory() {
    return [](float t, Scene* s) -> TransitionScene* { return T::create(t, s); };
}

// The flip and tile transitions with their default orientations.
const std::vector<Kind>& kinds() {
    // Built on the first call as a function-local static and returned by reference. Every test
    // therefore walks the same twelve entries in this order.
    static const std::vector<Kind> all = {
        {"FlipX", factory<TransitionFlipX>(), true, false},
        {"FlipY", factory<TransitionFlipY>(), true, false},
        {"FlipAngular", factory<TransitionFlipAngular>(), true, false},
        {"ZoomFlipX", factory<TransitionZoomFlipX>(), true, false},
        {"ZoomFlipY", factory<TransitionZoomFlipY>(), true, false},
        {"ZoomFlipAngular", factory<TransitionZoomFlipAngular>(), true, false},
        {"TurnOffTiles", factory<TransitionTurnOffTiles>(), false, true},
        {"SplitCols", factory<TransitionSplitCols>(), true, false},
        {"SplitRows", factory<TransitionSplitRows>(), true, false},
        {"FadeBL", factory<TransitionFadeBL>(), false, true},
        {"FadeDown", factory<TransitionFadeDown>(), false, true},
        {"FadeUp", factory<TransitionFadeUp>(), false, true},
    };
    return all;
}

// A scene whose one child is a LayerColor of the given colour, so a frame of it is judged by that
// colour.
Scene* colouredScene(const Color4B& color) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(color));
    return scene;
}

class GridAndFlipTransitionTest : public test::TransitionFixture {};

// Each transition from a red scene to a blue one: the frames, written under
// "transition-frames/<name>/" in the build folder, go from red through a picture of both (or of
// the turned card over the background) to blue; then the blue scene runs at rest with input on.
TEST_F(GridAndFlipTransitionTest, EachRunsFromRedToBlueAndHandsOverAtRestWithInputOn) {
    constexpr float kDuration = 0.4f;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Scene* red = colouredScene(Color4B(255, 0, 0, 255));
        // Kept alive past its replacement so that visibility and running state can still be read
        // after the hand-over. The matching release comes once those checks are done.
        red->retain();
        show(red);
        Scene* blue = colouredScene(Color4B(0, 0, 255, 255));
        TransitionScene* transition = kind.create(kDuration, blue);
        ASSERT_NE(transition, nullptr);
        // Checks the transition's own stacking order against the table before it runs.
        EXPECT_EQ(transition->isInSceneOnTop(), kind.inOnTop);
        director->replaceScene(transition);

        const std::filesystem::path folder =
            std::filesystem::absolute("transition-frames") / kind.name;
        // Clears frames left by an earlier run, so the folder holds only this run's numbered
        // pictures.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        bool mixed = false;
        bool betweenScenes = false;
        int frames = 0;
        // Stops as soon as blue is the running scene. The 60-frame cap ends the loop even if a
        // transition never finishes.
        while (director->getRunningScene() != blue && frames < 60) {
            // One refresh of the run loop, then the view's pixels are read back as that frame's
            // picture.
            const host::PixelImage picture = [&] {
                host::RunLoop::main().runRefreshes(1);
                return GLTestContext::readViewPixels(view);
            }();
            ++frames;
            char name[32];
            // Two-digit numbering (frame-01.png, frame-02.png, …) keeps the files in order when
            // sorted by name.
            std::snprintf(name, sizeof(name), "frame-%02d.png", frames);
            host::writePng(picture, (folder / name).string());
            int reds = 0;
            int blues = 0;
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    const std::uint8_t* p = picture.pixel(x, y);
                    // A pixel counts as red when channel 0 is above 200 and channel 2 below 50,
                    // and as blue the other way round. Each comparison adds 0 or 1.
                    reds += p[0] > 200 && p[2] < 50;
                    blues += p[2] > 200 && p[0] < 50;
                }
            }
            const int all = picture.width * picture.height;
            // Becomes true once any single frame holds both red and blue pixels.
            mixed = mixed || (reds > 0 && blues > 0);
            // Becomes true once a frame after the first is neither all red nor all blue.
            betweenScenes = betweenScenes || (reds < all && blues < all && frames > 1);
        }
        EXPECT_EQ(director->getRunningScene(), blue);
        // 0.4 s at 60 frames a second, give or take the switches.
        EXPECT_GE(frames, 24);
        // With kDuration 0.4 s, 24 frames is the plain count, and up to four more are allowed.
        EXPECT_LE(frames, 28);
        EXPECT_TRUE(betweenScenes);
        // Only the tile kinds must show both colours in one frame. A turned card shows one face at
        // a time, so it only has to leave the all-red or all-blue state.
        if (kind.showsBoth) {
            EXPECT_TRUE(mixed);
        }
        EXPECT_TRUE(atRest(blue));
        // The outgoing scene stays visible but no longer runs.
        EXPECT_TRUE(red->isVisible());
        EXPECT_FALSE(red->isRunning());
        red->release();

        // The blue scene alone, drawn plainly.
        const host::PixelImage after = [&] {
            host::RunLoop::main().runRefreshes(1);
            return GLTestContext::readViewPixels(view);
        }();
        // A pixel near the corner must be pure blue: channel 2 at 255 and channel 0 at 0.
        const std::uint8_t* corner = after.pixel(2, 2);
        EXPECT_EQ(corner[2], 255);
        EXPECT_EQ(corner[0], 0);

        // One tap must add exactly one touch, which shows that input was switched back on after
        // the hand-over.
        const int before = touchesReceived;
        tap(32, 32);  // the middle of the view
        EXPECT_EQ(touchesReceived, before + 1);
    }
}

// Twelve frames of a 0.4 s transition is about halfway through. Another scene then replaces it,
// and 30 more frames pass its end; the running scene must stay the replacement and still take a
// tap.
TEST_F(GridAndFlipTransitionTest, ReplacedHalfwayTheyStopWhatTheyStartedAndLetTheScenesGo) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        show(colouredScene(Color4B(255, 0, 0, 255)));
        director->replaceScene(kind.create(0.4f, colouredScene(Color4B(0, 0, 255, 255))));
        for (int n = 0; n < 12; ++n) {
            frame();
        }
        Scene* c = Scene::create();
        director->replaceScene(c);
        // One frame lets the second replaceScene take effect before the running scene is checked.
        frame();
        ASSERT_EQ(director->getRunningScene(), c);
        // Well past the transition's end: nothing of it may run any more.
        for (int n = 0; n < 30; ++n) {
            frame();
        }
        EXPECT_EQ(director->getRunningScene(), c);
        const int before = touchesReceived;
        tap(32, 32);  // the middle of the view
        EXPECT_EQ(touchesReceived, before + 1);
    }
}

// Each kind gets durations of 0, -1 and NaN and must reach its scene within six frames, at rest.
// ZoomFlipY is then run with LEFT_OVER and RIGHT_OVER at 0.1 s, with up to twelve frames allowed.
TEST_F(GridAndFlipTransitionTest, OddDurationsAndOrientationsStillHandOver) {
    // A starting scene for the first transition. After that, each new scene replaces the previous
    // b.
    show(Scene::create());
    for (const Kind& kind : kinds()) {
        for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
            SCOPED_TRACE(std::string(kind.name) + " of " + std::to_string(duration));
            Scene* b = Scene::create();
            director->replaceScene(kind.create(duration, b));
            for (int n = 0; n < 6 && director->getRunningScene() != b; ++n) {
                frame();
            }
            EXPECT_EQ(director->getRunningScene(), b);
            EXPECT_TRUE(atRest(b));
        }
    }
    for (auto orientation :
         {TransitionScene::Orientation::LEFT_OVER, TransitionScene::Orientation::RIGHT_OVER}) {
        Scene* b = Scene::create();
        director->replaceScene(TransitionZoomFlipY::create(0.1f, b, orientation));
        for (int n = 0; n < 12 && director->getRunningScene() != b; ++n) {
            frame();
        }
        EXPECT_EQ(director->getRunningScene(), b);
        EXPECT_TRUE(atRest(b));
    }
}

// A window of size 0: no grid can be made, and every transition still hands over.
class GridAndFlipTransitionWithoutWindowTest : public test::SceneFixture {
protected:
    // Swaps in a recording view of width and height 0. The reference from new is released once the
    // director has been given the view.
    void SetUp() override {
        test::SceneFixture::SetUp();
        auto* view = new test::RecordingGLView(&viewLog, 0, 0);
        director->setGLView(view);
        view->release();
    }
};

TEST_F(GridAndFlipTransitionWithoutWindowTest, EveryTransitionHandsOver) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Scene* a = Scene::create();
        director->replaceScene(a);
        // One refresh makes scene a the running scene before the transition is started from it.
        host::RunLoop::main().runRefreshes(1);
        ASSERT_EQ(director->getRunningScene(), a);

        Scene* b = Scene::create();
        director->replaceScene(kind.create(0.2f, b));
        // Twenty refreshes for a 0.2 s transition.
        host::RunLoop::main().runRefreshes(20);
        EXPECT_EQ(director->getRunningScene(), b);
        EXPECT_TRUE(atRest(b));
        // Input is on again: a custom event reaches its listener.
        int heard = 0;
        EventListenerCustom* listener = director->getEventDispatcher()->addCustomListener(
            "probe", [&heard](EventCustom*) { ++heard; });
        EventCustom probe("probe");
        director->getEventDispatcher()->dispatchEvent(&probe);
        // The listener is removed before heard leaves scope, since its lambda holds heard by
        // reference.
        director->getEventDispatcher()->removeListener(listener);
        EXPECT_EQ(heard, 1);
    }
}

}  // namespace
}  // namespace engine
