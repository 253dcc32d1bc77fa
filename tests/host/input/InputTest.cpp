/*
 * Tests for the input path. SDL events are translated into InputEvents, InputRouter routes touches
 * to views, touch scripts are parsed and played back during a headless run, and MotionManager lets
 * go of its handlers. RecordingView appends one Call per touch to a shared list, holding the view,
 * phase, identity, location in the view's own points and the main run loop's refresh count. Tests
 * then read back who got what, where and when. The SDL helpers build zeroed events, and the router
 * fixture builds a headless window with three views.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/app/Application.h"
#include "host/app/Clock.h"
#include "host/app/RunLoop.h"
#include "host/gl/View.h"
#include "host/gl/Window.h"
#include "host/input/InputRouter.h"
#include "host/input/InputScript.h"
#include "host/input/InputSdl.h"
#include "host/input/MotionManager.h"
#include "host/input/Touch.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TempBundle.h"

namespace {

using host::InputEvent;
using host::TouchPhase;

/// One handler call a view received.
struct Call {
    const host::View* view;
    TouchPhase phase;
    std::intptr_t identity;
    double x;
    double y;
    // The main run loop's refresh count at the time of the call. Script tests use it to check at
    // which refresh a step was delivered.
    long long refresh;
};

/// A view that writes down every touch handler call into a shared list.
class RecordingView : public host::View {
public:
    RecordingView(const host::Rect& frame, std::vector<Call>* calls)
        : host::View(frame), _calls(calls) {}

    void touchesBegan(const std::vector<host::Touch>& touches) override {
        record(TouchPhase::Began, touches);
    }
    void touchesMoved(const std::vector<host::Touch>& touches) override {
        record(TouchPhase::Moved, touches);
    }
    void touchesEnded(const std::vector<host::Touch>& touches) override {
        record(TouchPhase::Ended, touches);
    }
    void touchesCancelled(const std::vector<host::Touch>& touches) override {
        record(TouchPhase::Cancelled, touches);
    }

private:
    // Adds one entry per touch, so a handler call carrying two touches records two Calls.
    void record(TouchPhase phase, const std::vector<host::Touch>& touches) {
        for (const host::Touch& touch : touches) {
            _calls->push_back(Call{this, phase, touch.identity, touch.locationInView.x,
                                   touch.locationInView.y,
                                   host::RunLoop::main().getRefreshCount()});
        }
    }

    std::vector<Call>* _calls;
};

InputEvent touch(TouchPhase phase, std::intptr_t identity, double x, double y) {
    return InputEvent{InputEvent::Kind::Touch, phase, identity, host::Point{x, y}};
}

// --- SDL translation ---

SDL_Event mouseButton(Uint32 type, Uint8 button, Sint32 x, Sint32 y, Uint32 which = 0) {
    // Value-initialising the event zeroes every field the helper does not set, including which,
    // which defaults to 0 rather than SDL_TOUCH_MOUSEID.
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.which = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event mouseMotion(Uint32 state, Sint32 x, Sint32 y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = state;
    event.motion.which = which;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

TEST(InputSdl, TranslatesMouseFingersAndFocusLoss) {
    using Kind = InputEvent::Kind;
    const host::Size window{640, 960};
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    // A left button or left-held motion from a real mouse becomes a touch with kMouseTouchIdentity
    // at the event's x and y. Events SDL makes from fingers (which == SDL_TOUCH_MOUSEID), the
    // right button, motion with no button held, focus gained and keys all give None. Finger ids
    // pass through as identities, and focus loss gives CancelAll. Phase and place are only checked
    // for Touch cases.
    const struct Case {
        const char* name;
        SDL_Event event;
        Kind kind;
        TouchPhase phase;
        std::intptr_t identity;
        double x;
        double y;
    } cases[] = {
        {"left down", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), Kind::Touch,
         TouchPhase::Began, host::kMouseTouchIdentity, 10, 20},
        {"left up", mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21), Kind::Touch,
         TouchPhase::Ended, host::kMouseTouchIdentity, 11, 21},
        {"right down", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20), Kind::None,
         TouchPhase::Began, 0, 0, 0},
        {"down made from a finger",
         mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, SDL_TOUCH_MOUSEID), Kind::None,
         TouchPhase::Began, 0, 0, 0},
        {"motion while held", mouseMotion(SDL_BUTTON_LMASK, 30, 40), Kind::Touch, TouchPhase::Moved,
         host::kMouseTouchIdentity, 30, 40},
        {"motion not held", mouseMotion(0, 30, 40), Kind::None, TouchPhase::Began, 0, 0, 0},
        {"motion made from a finger", mouseMotion(SDL_BUTTON_LMASK, 30, 40, SDL_TOUCH_MOUSEID),
         Kind::None, TouchPhase::Began, 0, 0, 0},
        {"finger down", finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), Kind::Touch, TouchPhase::Began, 7,
         320, 240},
        {"finger motion", finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f), Kind::Touch, TouchPhase::Moved,
         7, 160, 480},
        {"finger up", finger(SDL_FINGERUP, 8, 1.0f, 1.0f), Kind::Touch, TouchPhase::Ended, 8, 640,
         960},
        {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), Kind::CancelAll, TouchPhase::Began,
         0, 0, 0},
        {"focus gained", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), Kind::None, TouchPhase::Began,
         0, 0, 0},
        {"key", key, Kind::None, TouchPhase::Began, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InputEvent input = host::translateSdlEvent(c.event, window);
        EXPECT_EQ(input.kind, c.kind);
        if (c.kind == Kind::Touch) {
            EXPECT_EQ(input.phase, c.phase);
            EXPECT_EQ(input.identity, c.identity);
            EXPECT_DOUBLE_EQ(input.location.x, c.x);
            EXPECT_DOUBLE_EQ(input.location.y, c.y);
        }
    }
}

// The view starts 48 points down, so the click at (10, 60) lands at (10, 12) in its points and the
// release at (12, 70) lands at (12, 22). All three pushed events are pumped within one refresh.
TEST(InputSdl, WindowedRunLoopPumpsClicksToTheViewUnderThem) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::unique_ptr<host::Window> window =
        host::Window::createWindowed(host::makeRect(0, 0, 64, 96), "input");
    if (!window) {
        GTEST_SKIP() << "SDL's offscreen video driver gives no window here";
    }
    std::vector<Call> calls;
    host::View* view =
        window->addSubview(std::make_unique<RecordingView>(host::makeRect(0, 48, 64, 48), &calls));
    SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 60);
    SDL_Event drag = mouseMotion(SDL_BUTTON_LMASK, 12, 70);
    SDL_Event up = mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 70);
    SDL_PushEvent(&down);
    SDL_PushEvent(&drag);
    SDL_PushEvent(&up);
    host::RunLoop::main().runOneRefresh();

    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].view, view);
    EXPECT_EQ(calls[0].phase, TouchPhase::Began);
    EXPECT_DOUBLE_EQ(calls[0].y, 12);
    EXPECT_EQ(calls[2].phase, TouchPhase::Ended);
    EXPECT_DOUBLE_EQ(calls[2].x, 12);
    EXPECT_DOUBLE_EQ(calls[2].y, 22);
}

// --- Routing to views ---

/// A window of 640 × 960 points with: a back view over the top half, a panel at (100, 500) of
/// 200 × 200 holding a button at (10, 10) of 50 × 50.
class InputRouterTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so window is created before router takes
    // *window. Moving router above window would hand it an empty pointer.
    InputRouterTest()
        : window(host::Window::createHeadless(host::makeRect(0, 0, 640, 960))), router(*window) {
        back = window->addSubview(
            std::make_unique<RecordingView>(host::makeRect(0, 0, 640, 480), &calls));
        panel = window->addSubview(
            std::make_unique<RecordingView>(host::makeRect(100, 500, 200, 200), &calls));
        // The button is placed in panel points. In window points it spans x 110–160 and y 510–560.
        button = panel->addSubview(
            std::make_unique<RecordingView>(host::makeRect(10, 10, 50, 50), &calls));
    }

    std::vector<Call> calls;
    std::unique_ptr<host::Window> window;
    host::InputRouter router;
    host::View* back;
    host::View* panel;
    host::View* button;
};

// The touch begins at (120, 520), which is (120 − 100 − 10, 520 − 500 − 10) = (10, 10) in the
// button. When it moves to (400, 100) it stays with the button at (290, −410), even though it is
// outside it. The hitTest checks: (200, 600) falls in the panel but not the button; (5, 900) is
// over no subview, so it returns the window itself; (−1, 10) is outside the window, so it returns
// nullptr.
TEST_F(InputRouterTest, TouchStaysWithTheDeepestViewWhereItBeganInThatViewsPoints) {
    router.deliver(touch(TouchPhase::Began, 1, 120, 520));
    router.deliver(touch(TouchPhase::Moved, 1, 400, 100));
    router.deliver(touch(TouchPhase::Ended, 1, 400, 100));

    ASSERT_EQ(calls.size(), 3u);
    for (const Call& call : calls) {
        EXPECT_EQ(call.view, button);
        EXPECT_EQ(call.identity, 1);
    }
    EXPECT_EQ(calls[0].phase, TouchPhase::Began);
    EXPECT_DOUBLE_EQ(calls[0].x, 10);
    EXPECT_DOUBLE_EQ(calls[0].y, 10);
    EXPECT_EQ(calls[1].phase, TouchPhase::Moved);
    EXPECT_DOUBLE_EQ(calls[1].x, 290);
    EXPECT_DOUBLE_EQ(calls[1].y, -410);
    EXPECT_EQ(calls[2].phase, TouchPhase::Ended);
    EXPECT_EQ(router.getHeldTouchCount(), 0u);

    EXPECT_EQ(host::InputRouter::hitTest(*window, host::Point{200, 600}), panel);
    EXPECT_EQ(host::InputRouter::hitTest(*window, host::Point{5, 900}), window.get());
    EXPECT_EQ(host::InputRouter::hitTest(*window, host::Point{-1, 10}), nullptr);
}

// back starts with multiple touch off, so touch 2, which begins while touch 1 is held on back, is
// dropped through its end. Touch 3 lands on the panel at (50, 100), below the button, and is the
// panel's own first touch. The four Calls are 1 began, 3 began, 1 ended and 4 began. With multiple
// touch on, touch 5 is accepted alongside the held touch 4.
TEST_F(InputRouterTest, WithMultipleTouchOffOnlyTheFirstTouchReachesTheViewUntilItLifts) {
    router.deliver(touch(TouchPhase::Began, 1, 10, 10));
    router.deliver(touch(TouchPhase::Began, 2, 20, 20));  // dropped for its whole life
    router.deliver(touch(TouchPhase::Moved, 2, 25, 25));
    router.deliver(touch(TouchPhase::Began, 3, 150, 600));  // another view: its own first touch
    router.deliver(touch(TouchPhase::Ended, 1, 10, 10));
    router.deliver(touch(TouchPhase::Ended, 2, 25, 25));
    router.deliver(touch(TouchPhase::Began, 4, 30, 30));

    std::vector<std::intptr_t> seenByBack;
    for (const Call& call : calls) {
        if (call.view == back) {
            seenByBack.push_back(call.identity);
        }
    }
    EXPECT_EQ(seenByBack, (std::vector<std::intptr_t>{1, 1, 4}));
    EXPECT_EQ(calls.size(), 4u);

    calls.clear();
    back->setMultipleTouchEnabled(true);
    router.deliver(touch(TouchPhase::Began, 5, 40, 40));
    router.deliver(touch(TouchPhase::Moved, 4, 31, 31));
    router.deliver(touch(TouchPhase::Moved, 5, 41, 41));
    EXPECT_EQ(calls.size(), 3u);
}

// Each held touch is cancelled at its last known place. Touch 2 last moved to (60, 70), and in
// this run it is cancelled second, after touch 1.
TEST_F(InputRouterTest, FocusLossCancelsEveryHeldTouchAtItsLastPlace) {
    back->setMultipleTouchEnabled(true);
    router.deliver(touch(TouchPhase::Began, 1, 10, 10));
    router.deliver(touch(TouchPhase::Began, 2, 20, 20));
    router.deliver(touch(TouchPhase::Moved, 2, 60, 70));
    calls.clear();

    InputEvent cancelAll;
    cancelAll.kind = InputEvent::Kind::CancelAll;
    router.deliver(cancelAll);

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].phase, TouchPhase::Cancelled);
    EXPECT_EQ(calls[1].phase, TouchPhase::Cancelled);
    EXPECT_EQ(calls[1].identity, 2);
    EXPECT_DOUBLE_EQ(calls[1].x, 60);
    EXPECT_DOUBLE_EQ(calls[1].y, 70);
    EXPECT_EQ(router.getHeldTouchCount(), 0u);
    // The cancel already released touch 1, so its later end reaches no view.
    router.deliver(touch(TouchPhase::Ended, 1, 10, 10));  // gone already
    EXPECT_EQ(calls.size(), 2u);
}

// These deliver nothing: an end or move for an identity never begun, a begin at a NaN or infinite
// coordinate, and a begin outside the window. After a valid begin, a second begin for the same
// held identity and a move to NaN are both dropped, but the touch stays held.
TEST_F(InputRouterTest, StrayStepsAndBadPlacesAreSkipped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    router.deliver(touch(TouchPhase::Ended, 9, 10, 10));  // never began
    router.deliver(touch(TouchPhase::Moved, 9, 10, 10));
    router.deliver(touch(TouchPhase::Began, 1, nan, 10));
    router.deliver(touch(TouchPhase::Began, 1, 10, inf));
    router.deliver(touch(TouchPhase::Began, 1, 700, 10));  // outside the window
    EXPECT_TRUE(calls.empty());

    router.deliver(touch(TouchPhase::Began, 1, 10, 10));
    router.deliver(touch(TouchPhase::Began, 1, 20, 20));  // a second begin of a held touch
    router.deliver(touch(TouchPhase::Moved, 1, nan, nan));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(router.getHeldTouchCount(), 1u);
}

// The router drops a touch whose view has been removed and destroyed, instead of delivering to it.
TEST_F(InputRouterTest, ViewThatLeftTheWindowHearsNoMore) {
    router.deliver(touch(TouchPhase::Began, 1, 120, 520));
    std::unique_ptr<host::View> removed = button->removeFromSuperview();
    removed.reset();
    router.deliver(touch(TouchPhase::Moved, 1, 121, 521));
    router.deliver(touch(TouchPhase::Ended, 1, 121, 521));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(router.getHeldTouchCount(), 0u);
}

// --- Scripts ---

TEST(InputScript, ParsesTapsAndStepsAndSkipsWhatIsNotAStep) {
    // From this script's results, "tap frame x y [hold]" makes a Began at frame and an Ended at
    // frame + hold. The taps here get identities 1 and 2, and hold defaults to 5, so tap 3 ends at
    // 8. Phase lines read "phase frame identity x y". Steps come out sorted by frame, keeping file
    // order within a frame. Bad lines are skipped without failing the parse: frame 0, a hold of 0,
    // the wrong number of fields, a non-number, or an unknown phase.
    const host::InputScript script = host::InputScript::parse(
        "# a comment\n"
        "\n"
        "tap 3 320 568\n"
        "tap 4 10.5 20 2\n"
        "moved 4 9 1 2\n"
        "cancelled 5 9 -3 4.25\n"
        "tap 0 1 1\n"        // frame 0
        "tap 2 1\n"          // too short
        "tap 2 1 1 0\n"      // no hold
        "began x 1 2 3\n"    // frame not a number
        "pressed 2 1 2 3\n"  // no such phase
        "ended 2 1 2 3 4\n"  // too long
        "began 2 1 2e\n");   // place not a number

    const std::vector<host::InputScript::Step>& steps = script.getSteps();
    ASSERT_EQ(steps.size(), 6u);
    const struct {
        long long frame;
        TouchPhase phase;
        std::intptr_t identity;
        double x;
        double y;
    } expected[] = {
        {3, TouchPhase::Began, 1, 320, 568}, {4, TouchPhase::Began, 2, 10.5, 20},
        {4, TouchPhase::Moved, 9, 1, 2},     {5, TouchPhase::Cancelled, 9, -3, 4.25},
        {6, TouchPhase::Ended, 2, 10.5, 20}, {8, TouchPhase::Ended, 1, 320, 568},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].frame, expected[i].frame);
        EXPECT_EQ(steps[i].input.kind, InputEvent::Kind::Touch);
        EXPECT_EQ(steps[i].input.phase, expected[i].phase);
        EXPECT_EQ(steps[i].input.identity, expected[i].identity);
        EXPECT_DOUBLE_EQ(steps[i].input.location.x, expected[i].x);
        EXPECT_DOUBLE_EQ(steps[i].input.location.y, expected[i].y);
    }
    // Both frame 4 steps come back in script order. No step falls on frame 7, so that call returns
    // nothing.
    const std::vector<InputEvent> frame4 = script.eventsForFrame(4);
    ASSERT_EQ(frame4.size(), 2u);
    EXPECT_EQ(frame4[0].phase, TouchPhase::Began);
    EXPECT_EQ(frame4[1].phase, TouchPhase::Moved);
    EXPECT_TRUE(script.eventsForFrame(7).empty());
}

// Both a missing path and a directory fail to load. A file holding one tap loads as two steps.
TEST(InputScript, FilesThatCannotBeReadFail) {
    host::InputScript script;
    EXPECT_FALSE(host::InputScript::loadFile("/nonexistent/taps.txt", &script));
    EXPECT_FALSE(host::InputScript::loadFile(::testing::TempDir(), &script));

    const std::string path = processTemporaryFolder() + "/input-script-taps.txt";
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path) << "tap 1 2 3\n";
    ASSERT_TRUE(host::InputScript::loadFile(path, &script));
    EXPECT_EQ(script.getSteps().size(), 2u);
    std::remove(path.c_str());
}

// --- A headless run plays its script ---

std::vector<Call> gRunCalls;

/// Puts one recording view over the whole window.
class TouchRecordingDelegate : public host::ApplicationDelegate {
public:
    // A recording view covering the whole window means every script point inside the window lands
    // on it.
    bool applicationDidFinishLaunching(host::Window& window) override {
        window.addSubview(std::make_unique<RecordingView>(window.getBounds(), &gRunCalls));
        return true;
    }
};
// Registers the delegate under the name that applicationMain is given below.
HOST_REGISTER_APPLICATION_DELEGATE(TouchRecordingDelegate);

// The tap at frame 2 with hold 3 begins at refresh start + 2 and ends at start + 5. The step at
// frame 20 falls after the 10-frame run, so it is never delivered.
TEST(InputScript, HeadlessRunDeliversEachStepAtItsRefresh) {
    gRunCalls.clear();
    host::ApplicationConfig config;
    config.headless = true;
    config.frames = 10;
    config.touchScript.addTap(2, 1, host::Point{320, 568}, 3);
    config.touchScript.add(20, TouchPhase::Began, 2, host::Point{1, 1});  // after the run
    const long long start = host::RunLoop::main().getRefreshCount();
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};

    EXPECT_EQ(host::applicationMain(1, argv, "TouchRecordingDelegate", config), 0);
    // Leaves the clock non-virtual for later tests in this process.
    host::Clock::setVirtual(false);

    ASSERT_EQ(gRunCalls.size(), 2u);
    EXPECT_EQ(gRunCalls[0].phase, TouchPhase::Began);
    EXPECT_EQ(gRunCalls[0].refresh - start, 2);
    EXPECT_DOUBLE_EQ(gRunCalls[0].x, 320);
    EXPECT_DOUBLE_EQ(gRunCalls[0].y, 568);
    EXPECT_EQ(gRunCalls[1].phase, TouchPhase::Ended);
    EXPECT_EQ(gRunCalls[1].refresh - start, 5);
    // One more refresh after the run delivers nothing, showing the script no longer feeds the main
    // run loop.
    host::RunLoop::main().runRefreshes(1);  // the script's pump is gone with the run
    EXPECT_EQ(gRunCalls.size(), 2u);
}

// After held.reset(), the handler's copy is the last owner of AsksWhenLetGo. It is let go when the
// handler is replaced or stopped, and its destructor asks the manager whether updates are active.
// The answers expected are true after a replace, since updates go on with the new handler, and
// false after a stop.
TEST(MotionManager, AHandlerLetGoMayAskForUpdatesInItsDestructor) {
    runUnderHangGuard([] {
        host::MotionManager manager;
        // What a handler holds may, in its destructor, ask the manager whether updates run.
        struct AsksWhenLetGo {
            AsksWhenLetGo(host::MotionManager* manager, std::vector<bool>* answers)
                : manager(manager), answers(answers) {}
            ~AsksWhenLetGo() { answers->push_back(manager->isAccelerometerActive()); }
            host::MotionManager* manager;
            std::vector<bool>* answers;
        };
        std::vector<bool> answers;
        for (const bool replaced : {true, false}) {
            auto held = std::make_shared<AsksWhenLetGo>(&manager, &answers);
            manager.startAccelerometerUpdates(host::RunLoop::main(),
                                              [held](const host::AccelerometerData*) {});
            held.reset();
            if (replaced) {
                manager.startAccelerometerUpdates(host::RunLoop::main(),
                                                  [](const host::AccelerometerData*) {});
            } else {
                manager.stopAccelerometerUpdates();
            }
        }
        EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    });
}

}  // namespace
