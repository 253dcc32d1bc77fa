/*
 * Tests how the iOS GL view turns raw touch identities and pixel positions into engine Touch
 * records. Each record is held in a numbered slot and dispatched to one-by-one listeners, with
 * positions in design points. TouchLoggingGLView sits between the caller and GLView and logs every
 * call before passing it on. The TouchTest fixture registers a listener that logs what comes out,
 * so tests compare what went in with what listeners saw. ConsoleTouchTest drives the same path
 * through the console's touch command over a socket pair. TouchEndToEndTest runs a headless host
 * application whose scripted tap ends in a Layer.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Console.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/platform/ios/Application.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "host/app/Application.h"
#include "host/app/Clock.h"
#include "host/gl/Window.h"
#include "host/input/Touch.h"
#include "tests/support/DirectorFixture.h"
#include "tests/support/GLViewAppDelegate.h"

namespace engine {
namespace {

using test::DirectorFixture;
using test::RecordingGLView;
using Log = std::vector<std::string>;

// Formats one log line as "what id x,y". The %g format drops trailing zeros, so 12.5 prints as
// 12.5 and 320.0 as 320. The 96-byte buffer truncates anything longer.
std::string format(const char* what, std::intptr_t id, float x, float y) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s %ld %g,%g", what, static_cast<long>(id), x, y);
    return text;
}

// A GL view that logs the touch calls it gets, each touch on its own line, before handling them.
class TouchLoggingGLView : public RecordingGLView {
public:
    TouchLoggingGLView(Log* viewLog, Log* touchLog, float width, float height)
        : RecordingGLView(viewLog, width, height), _touchLog(touchLog) {}

    void beginTouches(int num, const std::intptr_t ids[], const float xs[],
                      const float ys[]) override {
        record("begin", num, ids, xs, ys);
        GLView::beginTouches(num, ids, xs, ys);
    }
    void moveTouches(int num, const std::intptr_t ids[], const float xs[],
                     const float ys[]) override {
        record("move", num, ids, xs, ys);
        GLView::moveTouches(num, ids, xs, ys);
    }
    void endTouches(int num, const std::intptr_t ids[], const float xs[],
                    const float ys[]) override {
        record("end", num, ids, xs, ys);
        GLView::endTouches(num, ids, xs, ys);
    }
    void cancelTouches(int num, const std::intptr_t ids[], const float xs[],
                       const float ys[]) override {
        record("cancel", num, ids, xs, ys);
        GLView::cancelTouches(num, ids, xs, ys);
    }

    // The num argument of every call in arrival order, including calls with null arrays, which add
    // no touch lines.
    std::vector<int> callSizes;

private:
    void record(const char* what, int num, const std::intptr_t ids[], const float xs[],
                const float ys[]) {
        callSizes.push_back(num);
        // The null check lets a call with null arrays still be counted in callSizes while logging
        // nothing. A negative num also logs nothing, since the loop never starts.
        for (int i = 0; ids != nullptr && i < num; ++i) {
            _touchLog->push_back(format(what, ids[i], xs[i], ys[i]));
        }
    }

    Log* _touchLog;
};

// The Director with a touch-logging GL view of 640 x 1136 pixels showing a 640 x 960 design
// with SHOW_ALL (viewport origin (0, 88), scale 1), and a one-by-one listener that claims every
// touch and logs what reaches it in view points.
class TouchTest : public DirectorFixture {
protected:
    void SetUp() override {
        director = Director::getInstance();
        view = new TouchLoggingGLView(&viewLog, &calls, 640, 1136);
        director->setGLView(view);
        // After this release the fixture holds no reference of its own. The raw pointer stays
        // usable only while the Director keeps the view.
        view->release();
        view->setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);

        auto* listener = EventListenerTouchOneByOne::create();
        // Returning true claims the touch, so the moved, ended and cancelled callbacks for it
        // reach this listener too.
        listener->onTouchBegan = [this](Touch* touch, Event*) {
            seen.push_back(describe("began", touch));
            return true;
        };
        listener->onTouchMoved = [this](Touch* touch, Event*) {
            seen.push_back(describe("moved", touch));
        };
        listener->onTouchEnded = [this](Touch* touch, Event*) {
            seen.push_back(describe("ended", touch));
        };
        listener->onTouchCancelled = [this](Touch* touch, Event*) {
            seen.push_back(describe("cancelled", touch));
        };
        director->getEventDispatcher()->addListenerWithPriority(listener, 1);
    }

    // The number printed is what getID returns, which the tests expect to be the slot number
    // rather than the identity passed to the GL view. The position is the location in view points.
    static std::string describe(const char* what, Touch* touch) {
        return format(what, touch->getID(), touch->getLocationInView().x,
                      touch->getLocationInView().y);
    }

    // num touches with identities from first on, at (x + 10 i, y) pixels.
    void send(void (GLView::*handler)(int, const std::intptr_t[], const float[], const float[]),
              std::vector<std::intptr_t> ids, float x, float y) {
        // Touch i sits 10 pixels right of touch i - 1 on the same row, so ids {100, 200} at (320,
        // 568) put the second touch at x = 330.
        std::vector<float> xs;
        std::vector<float> ys;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            xs.push_back(x + 10.0f * i);
            ys.push_back(y);
        }
        (view->*handler)(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }

    Director* director = nullptr;
    TouchLoggingGLView* view = nullptr;
    Log viewLog;
    Log calls;
    Log seen;
};

TEST_F(TouchTest, TouchesTakeTheLowestFreeSlotInDesignPointsAndFreeItWhenTheyEnd) {
    // Identities 100 and 200 take slots 0 and 1. Pixel y 568 minus the 88 offset gives 480 in
    // design points.
    send(&GLView::beginTouches, {100, 200}, 320, 568);
    EXPECT_EQ(seen, (Log{"began 0 320,480", "began 1 330,480"}));

    // A repeated identity makes no touch and, alone, no event.
    seen.clear();
    send(&GLView::beginTouches, {100}, 0, 0);
    EXPECT_TRUE(seen.empty());

    // Identity 999 never began, so only 100 moves, to (20, 188 - 88 = 100). Ending 100 then frees
    // slot 0.
    send(&GLView::moveTouches, {100, 999}, 20, 188);
    send(&GLView::endTouches, {100}, 30, 188);
    EXPECT_EQ(seen, (Log{"moved 0 20,100", "ended 0 30,100"}));

    // The freed slot goes to the next touch; the ended identity begins afresh.
    seen.clear();
    // Identity 300 fills the freed slot 0 at (0, 0). Identity 100 takes slot 2 because 200 still
    // holds slot 1.
    send(&GLView::beginTouches, {300, 100}, 0, 88);
    EXPECT_EQ(seen, (Log{"began 0 0,0", "began 2 10,0"}));

    // Unknown identities are skipped without an event.
    seen.clear();
    send(&GLView::endTouches, {999}, 0, 0);
    // Cancelled events follow the order of identities in the call, not slot order. Each is placed
    // by its index, so 300 at index 1 reports x = 10. This cancel frees all three slots.
    send(&GLView::cancelTouches, {200, 300, 100}, 0, 88);
    EXPECT_EQ(seen, (Log{"cancelled 1 0,0", "cancelled 0 10,0", "cancelled 2 20,0"}));

    // Bad arguments are refused without touching the slots.
    view->beginTouches(1, nullptr, nullptr, nullptr);
    view->beginTouches(-3, nullptr, nullptr, nullptr);
    seen.clear();
    // Identity 5 getting slot 0 and ending cleanly shows that the null and negative calls above
    // took no slot.
    send(&GLView::beginTouches, {5}, 0, 88);
    send(&GLView::endTouches, {5}, 0, 88);
    EXPECT_EQ(seen, (Log{"began 0 0,0", "ended 0 0,0"}));
}

// The keeper retains the Touch it sees begin. At ended the count is 2, and after endTouches
// returns it is 1, so the view dropped its own reference when the touch ended. The object itself
// stayed the same record from begin to end.
TEST_F(TouchTest, ATouchLivesFromBeganToEndedUnlessAListenerKeepsIt) {
    Touch* kept = nullptr;
    auto* keeper = EventListenerTouchOneByOne::create();
    keeper->onTouchBegan = [&](Touch* touch, Event*) {
        kept = touch;
        kept->retain();
        return true;
    };
    keeper->onTouchEnded = [&](Touch* touch, Event*) {
        EXPECT_EQ(touch, kept);  // the same record all along
        EXPECT_EQ(touch->getReferenceCount(), 2u);
    };
    director->getEventDispatcher()->addListenerWithPriority(keeper, -1);

    send(&GLView::beginTouches, {7}, 1, 89);
    send(&GLView::moveTouches, {7}, 2, 89);
    send(&GLView::endTouches, {7}, 3, 89);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    // The record keeps three positions: the start (x 1 from begin), the previous (x 2 from the
    // move) and the current (x 3 from end).
    EXPECT_FLOAT_EQ(kept->getStartLocationInView().x, 1);
    EXPECT_FLOAT_EQ(kept->getPreviousLocationInView().x, 2);
    EXPECT_FLOAT_EQ(kept->getLocationInView().x, 3);
    kept->release();
}

TEST_F(TouchTest, TouchesBeyondTheFifteenSlotsAreIgnoredForTheirWholeLife) {
    std::vector<std::intptr_t> ids;
    for (std::intptr_t id = 1; id <= 16; ++id) {
        ids.push_back(id);
    }
    // Sixteen identities begin at once but only fifteen get slots, numbered 0 to 14. The last one
    // accepted is index 14, at x = 10 × 14 = 140.
    send(&GLView::beginTouches, ids, 0, 88);
    EXPECT_EQ(seen.size(), 15u);
    EXPECT_EQ(seen.back(), "began 14 140,0");

    seen.clear();
    // Identity 16 got no slot, so moving it gives no event. Ending all sixteen reports only the
    // fifteen that began.
    send(&GLView::moveTouches, {16}, 0, 88);
    EXPECT_TRUE(seen.empty());
    send(&GLView::endTouches, ids, 0, 88);
    EXPECT_EQ(seen.size(), 15u);
}

TEST_F(TouchTest, TheSurfaceViewPassesEveryTouchInPixelsTenAtATime) {
    // The resulting positions reach the GL view doubled: host point (100, 200) arrives as pixel
    // (200, 400), and (111, 200) arrives as (222, 400).
    CCEAGLView* surface = gl.createView(320, 568, 2);
    ASSERT_NE(surface, nullptr);

    std::vector<host::Touch> touches;
    for (int i = 0; i < 12; ++i) {
        touches.push_back(host::Touch{1000 + i, host::Point{100.0 + i, 200.0}});
    }
    surface->touchesBegan(touches);
    // Twelve touches reach the GL view as one call of 10 followed by one of 2.
    EXPECT_EQ(view->callSizes, (std::vector<int>{10, 2}));
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_EQ(calls[0], "begin 1000 200,400");
    EXPECT_EQ(calls[11], "begin 1011 222,400");

    // Every ended touch arrives, so every slot is freed.
    seen.clear();
    surface->touchesEnded(touches);
    EXPECT_EQ(view->callSizes, (std::vector<int>{10, 2, 10, 2}));
    EXPECT_EQ(seen.size(), 12u);
    // Cancelling touches that already ended adds no event, since their identities no longer hold
    // slots.
    surface->touchesCancelled(touches);
    EXPECT_EQ(seen.size(), 12u);
}

// The console's touch command on a socket pair; what it posts runs in the Scheduler's next update.
class ConsoleTouchTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        // The plain frame: console coordinates are pixels and view points alike.
        view->setDesignResolutionSize(640, 1136, ResolutionPolicy::SHOW_ALL);
        int fds[2];
        // Commands are run on the server end, and their replies are read from the client end.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        server = fds[0];
        client = fds[1];
    }
    void TearDown() override {
        close(server);
        close(client);
        TouchTest::TearDown();
    }

    // The reply sent at once; the posted steps run afterwards.
    std::string run(const std::string& line) {
        // The reply is read without blocking, so only what runCommand wrote before returning is
        // collected; the loop stops at the first recv that finds no data. The Scheduler update
        // then runs the posted touch steps, so touch calls and listener events appear only after
        // it.
        EXPECT_TRUE(director->getConsole()->runCommand(server, line)) << line;
        std::string reply;
        char buffer[512];
        ssize_t received;
        while ((received = recv(client, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
            reply.append(buffer, static_cast<std::size_t>(received));
        }
        director->getScheduler()->update(0);
        return reply;
    }

    // The touch calls with the identity replaced by "#".
    Log anonymousCalls(std::intptr_t* id) const {
        // The first identity seen sets *id, and every later call must carry the same one, so a
        // gesture split over two identities fails here. For example, "begin 1000 200,400" becomes
        // "begin # 200,400". A zero *id means not yet set.
        Log out;
        for (const std::string& call : calls) {
            const std::size_t first = call.find(' ');
            const std::size_t second = call.find(' ', first + 1);
            const long parsed = std::stol(call.substr(first + 1, second - first - 1));
            if (*id == 0) {
                *id = parsed;
            }
            EXPECT_EQ(parsed, *id) << call;
            out.push_back(call.substr(0, first) + " #" + call.substr(second));
        }
        return out;
    }

    int server = -1;
    int client = -1;
};

TEST_F(ConsoleTouchTest, TapBeginsAndEndsOneTouch) {
    // The command replies with nothing and posts one begin and one end at the same place, both
    // using slot 0.
    EXPECT_EQ(run("touch tap 12.5 30"), "");
    std::intptr_t id = 0;
    EXPECT_EQ(anonymousCalls(&id), (Log{"begin # 12.5,30", "end # 12.5,30"}));
    EXPECT_EQ(seen, (Log{"began 0 12.5,30", "ended 0 12.5,30"}));
}

TEST_F(ConsoleTouchTest, SwipeStepsOneUnitAlongTheLongerSide) {
    struct Case {
        const char* line;
        Log expected;
    };
    // Moves number the longer distance minus one. From (0, 0) to (1, 3), y is longer at 3 units,
    // so there are 2 moves, and x advances 1/3 per step, printed by %g as 0.333333 and 0.666667. A
    // zero-length swipe makes no moves at all.
    const Case cases[] = {
        {"touch swipe 0 0 10 0",
         {"begin # 0,0", "move # 1,0", "move # 2,0", "move # 3,0", "move # 4,0", "move # 5,0",
          "move # 6,0", "move # 7,0", "move # 8,0", "move # 9,0", "end # 10,0"}},
        // The shorter side moves by the ratio of the distances at the start, so the last move
        // lies on the line to the end.
        {"touch swipe 10 10 0 15",
         {"begin # 10,10", "move # 9,10.5", "move # 8,11", "move # 7,11.5", "move # 6,12",
          "move # 5,12.5", "move # 4,13", "move # 3,13.5", "move # 2,14", "move # 1,14.5",
          "end # 0,15"}},
        {"touch swipe 0 0 1 3",
         {"begin # 0,0", "move # 0.333333,1", "move # 0.666667,2", "end # 1,3"}},
        {"touch swipe 5 5 5 5", {"begin # 5,5", "end # 5,5"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_EQ(run(c.line), "");
        std::intptr_t id = 0;
        EXPECT_EQ(anonymousCalls(&id), c.expected) << c.line;
    }
}

TEST_F(ConsoleTouchTest, BadArgumentsAnswerAndPostNothing) {
    // Rejected lines answer with this text and post nothing. "touch" alone and the unknown
    // directive "zap" answer with nothing at all, and -h prints the directive list.
    const std::string invalid = "touch: invalid arguments.\n";
    const struct {
        const char* line;
        std::string reply;
    } cases[] = {
        {"touch tap  1 2", invalid},  // the double blank makes an empty piece
        {"touch tap inf 0", invalid},
        {"touch tap 1 nan", invalid},
        {"touch tap 1 2 3", invalid},
        {"touch tap 1", invalid},
        {"touch tap 1x 2", invalid},
        {"touch tap 65537 0", invalid},
        {"touch swipe 0 0 -70000 0", invalid},
        {"touch swipe 0 0 1e9 0", invalid},
        {"touch swipe 1 2 3", invalid},
        {"touch", ""},
        {"touch zap 1 2", ""},
        {"touch -h",
         "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n\tswipe x1 y1 x2 "
         "y2: simulate touch swipe from (x1,y1) to (x2,y2).\n"},
    };
    // 65537, -70000 and 1e9 are refused while 65536 and -65536 are accepted below, so each
    // coordinate must lie within ±65536 and be finite.
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), c.reply) << c.line;
    }
    EXPECT_TRUE(calls.empty());

    // The edge of the range is still a coordinate.
    run("touch tap 65536 -65536");
    // The tap at the edge of the range gives one begin and one end.
    EXPECT_EQ(calls.size(), 2u);
}

// ---- end to end: a scripted tap through the host, the surface view and the GL view ----

struct TapRecord {
    // The phases the layer saw, each printed with identity 0.
    Log phases;
    // The Touch the layer saw begin. The layer retains it, and the test releases it at the end.
    Touch* touch = nullptr;
    // Stays true only while every ended touch is the same object that began.
    bool sameTouch = true;
};
// Kept global because TapLayer's overridden handlers cannot reach the test body; the test resets
// it before launching.
TapRecord gTap;

// A layer taking touches one by one; it keeps the touch it saw begin.
class TapLayer : public Layer {
public:
    // Follows the new, init, autorelease order, so callers get a layer they do not release
    // themselves.
    static TapLayer* create() {
        auto* layer = new TapLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    bool onTouchBegan(Touch* touch, Event*) override {
        gTap.phases.push_back(describe("began", touch));
        gTap.touch = touch;
        touch->retain();
        return true;
    }
    void onTouchEnded(Touch* touch, Event*) override {
        gTap.phases.push_back(describe("ended", touch));
        gTap.sameTouch = gTap.sameTouch && touch == gTap.touch;
    }

private:
    static std::string describe(const char* what, Touch* touch) {
        // Writes 0 in place of the slot number, so the expected phases do not depend on which slot
        // the tap took.
        return format(what, 0, touch->getLocationInView().x, touch->getLocationInView().y);
    }
};

class TapDelegate : public test::GLViewAppDelegate {};
// Registers the delegate under the name passed to applicationMain below.
HOST_REGISTER_APPLICATION_DELEGATE(TapDelegate);

class TouchEndToEndTest : public DirectorFixture {};

TEST_F(TouchEndToEndTest, AScriptedTapReachesALayerInDesignPoints) {
    gTap = TapRecord();
    // Sets the same 640 x 960 SHOW_ALL design as TouchTest on the hosted view, so a tap at window
    // pixel (320, 568) should reach the layer at (320, 568 - 88 = 480).
    application.launch = [] {
        Director* director = Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);
        Scene* scene = Scene::create();
        TapLayer* layer = TapLayer::create();
        layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
        layer->setTouchEnabled(true);
        scene->addChild(layer);
        director->runFirstScene(scene);
        return true;
    };

    host::ApplicationConfig config;
    config.headless = true;
    config.frames = 10;
    config.windowSize = host::Size{640, 1136};
    config.screenScale = 1;
    // The tap is placed at window pixel (320, 568), the centre of the 640 x 1136 window at screen
    // scale 1.
    config.touchScript.addTap(3, 1, host::Point{320, 568}, 3);
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    // The headless run is expected to return 0 once it ends.
    EXPECT_EQ(host::applicationMain(1, argv, "TapDelegate", config), 0);

    EXPECT_EQ(gTap.phases, (Log{"began 0 320,480", "ended 0 320,480"}));
    EXPECT_TRUE(gTap.sameTouch);
    ASSERT_NE(gTap.touch, nullptr);
    // The layer's reference is the last one: the GL view let go of the touch when it ended.
    EXPECT_EQ(gTap.touch->getReferenceCount(), 1u);
    gTap.touch->release();
}

}  // namespace
}  // namespace engine
