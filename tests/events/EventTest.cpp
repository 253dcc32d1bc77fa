/*
 * Tests the engine's touch, event and listener objects directly, without an event dispatcher.
 * Probe derives from a listener so a test can call the callback that only the dispatcher may call,
 * and can add claimed touches. Owned ends a heap-made probe by releasing its reference count
 * rather than deleting it. Listeners made by create() are autoreleased, and TearDown empties the
 * current pool after each test. TouchLocationTest installs a recording view in the Director so a
 * touch's conversion to GL coordinates can be checked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/events/Acceleration.h"
#include "engine/events/EventAcceleration.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerAcceleration.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/EventTouch.h"
#include "engine/events/Touch.h"
#include "tests/support/DirectorFixture.h"

namespace engine {
namespace {

// Opens up what only the event dispatcher may touch: the on-event callback and the claims.
template <class Listener>
class Probe : public Listener {
public:
    // Hands the same arguments to init that create would take, such as the acceleration callback
    // at 259 or the event name and callback at 284.
    template <class... Args>
    explicit Probe(Args&&... args) {
        this->init(std::forward<Args>(args)...);
    }
    // Passes the listener itself as the first argument, in the same form the dispatcher uses.
    void fire(Event* event) { this->_onEvent(this, event); }
    // Stores only the pointer; the test at 182 checks that the touch's reference count stays 1.
    void claim(Touch* touch) { this->_claimedTouches.push_back(touch); }
};

// Deleter for Owned: it drops one reference, so an object that still has other holders stays
// alive.
struct ReleaseRef {
    void operator()(Ref* object) const { object->release(); }
};
template <class T>
using Owned = std::unique_ptr<T, ReleaseRef>;

class EventTest : public ::testing::Test {
protected:
    // Frees everything create() autoreleased during the test, so no listener outlives its test or
    // piles up across tests.
    void TearDown() override { ReleasePoolManager::getInstance()->getCurrentPool()->clear(); }
};

// setTouchInfo checks: the first call puts the start, previous and current points all at the given
// point, and each later call moves current into previous while start stays fixed. For example,
// (10,20) then (15,30) then (40,50) leaves start (10,20), previous (15,30) and current (40,50).
TEST_F(EventTest, TouchFirstInfoSetsAllPointsLaterInfoMovesCurrentAndPrevious) {
    // A touch that has never been given info reports the origin.
    Touch touch;
    EXPECT_FLOAT_EQ(touch.getLocationInView().x, 0);
    EXPECT_FLOAT_EQ(touch.getLocationInView().y, 0);

    touch.setTouchInfo(3, 10, 20);
    EXPECT_EQ(touch.getID(), 3);
    EXPECT_TRUE(touch.getStartLocationInView().equals(Vec2(10, 20)));
    EXPECT_TRUE(touch.getPreviousLocationInView().equals(Vec2(10, 20)));
    EXPECT_TRUE(touch.getLocationInView().equals(Vec2(10, 20)));

    touch.setTouchInfo(3, 15, 30);
    EXPECT_TRUE(touch.getStartLocationInView().equals(Vec2(10, 20)));
    EXPECT_TRUE(touch.getPreviousLocationInView().equals(Vec2(10, 20)));
    EXPECT_TRUE(touch.getLocationInView().equals(Vec2(15, 30)));

    touch.setTouchInfo(3, 40, 50);
    EXPECT_TRUE(touch.getStartLocationInView().equals(Vec2(10, 20)));
    EXPECT_TRUE(touch.getPreviousLocationInView().equals(Vec2(15, 30)));
    EXPECT_TRUE(touch.getLocationInView().equals(Vec2(40, 50)));
}

class TouchLocationTest : public test::DirectorFixture {
protected:
    // The view writes into it until the Director is purged.
    std::vector<std::string> log;
};

// With the 2D projection, x stays at 100 and y 200 becomes 760, which is 960 minus 200.
TEST_F(TouchLocationTest, LocationIsTheViewPointWithYFlippedToGL) {
    Director* director = Director::getInstance();
    auto* view = new test::RecordingGLView(&log);
    director->setGLView(view);
    // Drops the reference that new created once the view is handed over, so the view lives as long
    // as the Director holds it.
    view->release();
    // getLocation converts through the Director, so the projection must be set before the touch is
    // read.
    director->setProjection(Director::Projection::_2D);

    Touch touch;
    touch.setTouchInfo(0, 100, 200);
    EXPECT_NEAR(touch.getLocation().x, 100, 0.01);
    EXPECT_NEAR(touch.getLocation().y, 760, 0.01);
    // The stored point stays in view coordinates.
    EXPECT_TRUE(touch.getLocationInView().equals(Vec2(100, 200)));
}

// Each of the four event kinds starts with its own type, not stopped and with no current target,
// and stopPropagation alone marks it stopped.
TEST_F(EventTest, EventsStartUnstoppedWithoutTargetAndCarryTheirType) {
    EventTouch touchEvent;
    EventKeyboard keyEvent(7, true);
    EventAcceleration accEvent{Acceleration()};
    EventCustom customEvent("director_after_draw");
    const std::pair<Event*, Event::Type> cases[] = {
        {&touchEvent, Event::Type::TOUCH},
        {&keyEvent, Event::Type::KEYBOARD},
        {&accEvent, Event::Type::ACCELERATION},
        {&customEvent, Event::Type::CUSTOM},
    };
    for (const auto& [event, type] : cases) {
        EXPECT_EQ(event->getType(), type);
        EXPECT_FALSE(event->isStopped());
        EXPECT_EQ(event->getCurrentTarget(), nullptr);
        event->stopPropagation();
        EXPECT_TRUE(event->isStopped());
    }
    // A new touch event has room reserved for at least 15 touches.
    EXPECT_GE(touchEvent.getTouches().capacity(), 15u);
    EXPECT_EQ(customEvent.getEventName(), "director_after_draw");
    // A custom event carries no user data until setUserData is called.
    EXPECT_EQ(customEvent.getUserData(), nullptr);
}

// The event keeps the raw pointer. The stack touch's count is 1 while the event holds it and after
// the event is destroyed, so the event neither retains nor releases it.
TEST_F(EventTest, EventTouchDoesNotRetainItsTouches) {
    Touch touch;
    {
        EventTouch event;
        event.setEventCode(EventTouch::EventCode::ENDED);
        event.setTouches({&touch});
        EXPECT_EQ(touch.getReferenceCount(), 1u);
        EXPECT_EQ(event.getTouches(), std::vector<Touch*>{&touch});
    }
    EXPECT_EQ(touch.getReferenceCount(), 1u);
}

// Every listener kind starts unregistered, paused, enabled and without a node. Built-in kinds use
// a fixed id, and a custom listener uses its event name as its id.
TEST_F(EventTest, FreshListenersAreUnregisteredPausedEnabledUnderTheirIds) {
    const std::pair<EventListener*, EventListener::Type> cases[] = {
        {EventListenerTouchOneByOne::create(), EventListener::Type::TOUCH_ONE_BY_ONE},
        {EventListenerTouchAllAtOnce::create(), EventListener::Type::TOUCH_ALL_AT_ONCE},
        {EventListenerKeyboard::create(), EventListener::Type::KEYBOARD},
        {EventListenerAcceleration::create([](Acceleration*, Event*) {}),
         EventListener::Type::ACCELERATION},
        {EventListenerCustom::create("event_x", [](EventCustom*) {}), EventListener::Type::CUSTOM},
    };
    // These are in the same order as cases, one id for each listener.
    const char* ids[] = {"__cc_touch_one_by_one", "__cc_touch_all_at_once", "__cc_keyboard",
                         "__cc_acceleration", "event_x"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EventListener* listener = cases[i].first;
        ASSERT_NE(listener, nullptr);
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(listener->getType(), cases[i].second);
        EXPECT_EQ(listener->getListenerID(), ids[i]);
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_TRUE(listener->isPaused());
        EXPECT_TRUE(listener->isEnabled());
        EXPECT_EQ(listener->getAssociatedNode(), nullptr);
        // Handed out autoreleased: the pool holds the only reference.
        EXPECT_EQ(listener->getReferenceCount(), 1u);
    }
}

// A one-by-one listener is available only once it has onTouchBegan, and setting onTouchEnded alone
// is not enough. An all-at-once or keyboard listener is available with a single callback set.
// Acceleration and custom listeners need a callback that is not null.
TEST_F(EventTest, AvailabilityNeedsTheCallbacksThatGetCalled) {
    // The generic lambda converts to each callback signature that returns void. It cannot serve as
    // onTouchBegan, which must return a bool, so began is a separate lambda.
    auto noop = [](auto&&...) {};
    auto began = [](Touch*, Event*) { return true; };

    auto* oneByOne = EventListenerTouchOneByOne::create();
    EXPECT_FALSE(oneByOne->checkAvailable());
    oneByOne->onTouchEnded = noop;
    EXPECT_FALSE(oneByOne->checkAvailable()) << "moved/ended without began can never be claimed";
    oneByOne->onTouchBegan = began;
    EXPECT_TRUE(oneByOne->checkAvailable());

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    EXPECT_FALSE(allAtOnce->checkAvailable());
    allAtOnce->onTouchesEnded = noop;
    EXPECT_TRUE(allAtOnce->checkAvailable());

    auto* keyboard = EventListenerKeyboard::create();
    EXPECT_FALSE(keyboard->checkAvailable());
    keyboard->onKeyReleased = noop;
    EXPECT_TRUE(keyboard->checkAvailable());

    EXPECT_FALSE(EventListenerAcceleration::create(nullptr)->checkAvailable());
    EXPECT_TRUE(EventListenerAcceleration::create(noop)->checkAvailable());

    EXPECT_FALSE(EventListenerCustom::create("event_x", nullptr)->checkAvailable());
    EXPECT_TRUE(EventListenerCustom::create("event_x", noop)->checkAvailable());
}

// A clone is a new object that keeps the callback, the claimed touches and the swallow flag, and
// it starts out unregistered.
TEST_F(EventTest, OneByOneCloneCarriesCallbacksClaimsAndSwallowFlag) {
    Touch touch;
    Owned<Probe<EventListenerTouchOneByOne>> original(new Probe<EventListenerTouchOneByOne>());
    int began = 0;
    // ++began > 0 is true on every call, so this callback counts calls and always claims the
    // touch.
    original->onTouchBegan = [&began](Touch*, Event*) { return ++began > 0; };
    original->setSwallowTouches(true);
    original->claim(&touch);

    EventListenerTouchOneByOne* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original.get());
    EXPECT_EQ(copy->getClaimedTouches(), std::vector<Touch*>{&touch});
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_TRUE(copy->checkAvailable());
    EXPECT_FALSE(copy->isRegistered());
    // The copy's callback raises the original's counter, so both listeners share the captured
    // reference.
    copy->onTouchBegan(&touch, nullptr);
    EXPECT_EQ(began, 1);
    // Claims are not references: neither listener retains the touch.
    EXPECT_EQ(touch.getReferenceCount(), 1u);
}

// Clones of the all-at-once, keyboard and custom listeners call the callbacks set on their
// originals. The order in calls shows each callback ran exactly once and in sequence.
TEST_F(EventTest, ClonesOfTheOtherListenersCallTheSameCallbacks) {
    std::vector<std::string> calls;
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesCancelled = [&calls](const std::vector<Touch*>&, Event*) {
        calls.push_back("cancelled");
    };
    allAtOnce->clone()->onTouchesCancelled({}, nullptr);

    Owned<Probe<EventListenerKeyboard>> keyboard(new Probe<EventListenerKeyboard>());
    keyboard->onKeyPressed = [&calls](int code, Event*) {
        calls.push_back("pressed " + std::to_string(code));
    };
    EventKeyboard keyEvent(42, true);
    // The clone has an on-event callback of its own that reads its own callbacks.
    keyboard->fire(&keyEvent);
    // Runs after fire, so "pressed 42" comes before "pressed 5".
    keyboard->clone()->onKeyPressed(5, nullptr);

    auto* custom =
        EventListenerCustom::create("event_x", [&calls](EventCustom*) { calls.push_back("x"); });
    EventListenerCustom* customCopy = custom->clone();
    EXPECT_EQ(customCopy->getListenerID(), "event_x");
    customCopy->onCustomEvent(nullptr);

    EXPECT_EQ(calls, (std::vector<std::string>{"cancelled", "pressed 42", "pressed 5", "x"}));
}

// The keyboard on-event callback calls pressed or released by the event's flag. It does nothing
// when that callback is unset, and it ignores an event whose type is not keyboard even when the
// name matches.
TEST_F(EventTest, KeyboardOnEventCallsPressedOrReleasedAndIgnoresOtherEvents) {
    std::vector<std::string> calls;
    Owned<Probe<EventListenerKeyboard>> listener(new Probe<EventListenerKeyboard>());
    listener->onKeyReleased = [&calls](int code, Event*) {
        calls.push_back("released " + std::to_string(code));
    };
    EventKeyboard pressed(1, true);
    EventKeyboard released(2, false);
    // A custom event named like the keyboard id must not be read as a key.
    EventCustom impostor("__cc_keyboard");
    listener->fire(&pressed);  // no pressed callback: nothing happens
    listener->fire(&released);
    listener->fire(&impostor);
    EXPECT_EQ(calls, std::vector<std::string>{"released 2"});
}

// The event keeps its own Acceleration copied from the sample. The listener gets that copy, and
// changes made to the sample afterwards do not show in it.
TEST_F(EventTest, AccelerationListenerGetsTheEventsOwnCopyOfTheSample) {
    Acceleration sample;
    sample.x = 0.1;
    sample.y = -0.2;
    sample.z = 0.9;
    sample.timestamp = 12.5;
    // Raises the sample's count to 2 while the event copies it. If the copy carried the count
    // along, it would show 2 at 272.
    sample.retain();
    EventAcceleration event(sample);
    sample.x = 5;  // later changes to the source do not reach the event
    sample.release();

    Acceleration* received = nullptr;
    double receivedX = 0;
    Owned<Probe<EventListenerAcceleration>> listener(
        new Probe<EventListenerAcceleration>([&](Acceleration* acc, Event* e) {
            received = acc;
            receivedX = acc->x;
            EXPECT_EQ(e, &event);
        }));
    listener->fire(&event);
    ASSERT_EQ(received, event.getAcceleration());
    EXPECT_NE(received, &sample);
    EXPECT_DOUBLE_EQ(receivedX, 0.1);
    EXPECT_DOUBLE_EQ(received->y, -0.2);
    EXPECT_DOUBLE_EQ(received->z, 0.9);
    EXPECT_DOUBLE_EQ(received->timestamp, 12.5);
    // The copy is an object of its own, not a second owner of the sample's count.
    EXPECT_EQ(received->getReferenceCount(), 1u);
    EXPECT_NE(received->getObjectId(), sample.getObjectId());

    // This has the acceleration id but the custom type, so the callback must not run and received
    // stays null.
    EventCustom impostor("__cc_acceleration");
    received = nullptr;
    listener->fire(&impostor);
    EXPECT_EQ(received, nullptr);
}

// The custom listener passes its event's user data through. A key event is ignored even though the
// listener's id is the keyboard id.
TEST_F(EventTest, CustomListenerGetsItsEventWithUserDataAndIgnoresOtherTypes) {
    int payload = 7;
    std::vector<void*> seen;
    Owned<Probe<EventListenerCustom>> listener(new Probe<EventListenerCustom>(
        "__cc_keyboard", [&seen](EventCustom* e) { seen.push_back(e->getUserData()); }));
    EventCustom event("__cc_keyboard");
    event.setUserData(&payload);
    listener->fire(&event);
    // A key event maps to the same id; the custom callback must not read it as custom.
    EventKeyboard keyEvent(1, true);
    listener->fire(&keyEvent);
    EXPECT_EQ(seen, std::vector<void*>{&payload});
}

}  // namespace
}  // namespace engine
