/*
 * Exercises EventDispatcher on its own and inside a running scene. The tests cover ordering by
 * fixed priority, routing by listener id, the enable switch, refusal of unusable listeners, touch
 * claiming and swallowing, and callbacks that rewrite their own std::function slot. They also
 * check that removals and additions made during a dispatch take effect only when the outermost
 * dispatch ends. The fixture creates the dispatcher with new and releases it on teardown. Tests
 * drain the autorelease pool so that the dispatcher is the only holder of a listener. The count of
 * live CountedListener objects then shows exactly when the dispatcher frees them, and it must be
 * back at zero when each test ends.
 */
#include "engine/events/EventDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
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
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/support/DirectorFixture.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// A custom listener that counts the live ones, so a test sees who was freed.
class CountedListener : public EventListenerCustom {
public:
    // Builds the listener the same way the library factories do: new, init with the id and
    // callback, then autorelease. The caller gets an object that the current pool still holds
    // until drain() runs.
    static CountedListener* create(const std::string& name, const CustomCallback& callback) {
        auto* listener = new CountedListener();
        listener->init(name, callback);
        listener->autorelease();
        return listener;
    }
    // Paired with the increment in the constructor, so live equals the number of these listeners
    // not yet destroyed.
    ~CountedListener() override { --live; }

    // Static and shared across every test, which is why the fixture constructor resets it.
    static int live;

private:
    CountedListener() { ++live; }
};

int CountedListener::live = 0;

// A dispatcher switched on, with no Director behind it; the autorelease pool is drained so that
// only the dispatcher holds what it was given.
class EventDispatcherTest : public ::testing::Test {
protected:
    // Dispatch is switched on explicitly, because the test of the switch shows that events are
    // dropped while it is off.
    EventDispatcherTest() : dispatcher(new EventDispatcher()) {
        dispatcher->setDispatchEnabled(true);
        CountedListener::live = 0;
    }
    // The order matters: the touches go first, then the dispatcher with the listeners it holds,
    // then the pool with any listener that was never added. Only after all three can live be zero.
    // A test that releases the dispatcher itself leaves it null.
    ~EventDispatcherTest() override {
        for (Touch* touch : touches) {
            touch->release();
        }
        if (dispatcher != nullptr) {
            dispatcher->release();
        }
        drain();
        EXPECT_EQ(CountedListener::live, 0);
    }

    static void drain() { ReleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    // A fixed-priority listener of the name that logs its tag, then runs the extra step.
    CountedListener* addLogging(const std::string& name, int priority, const std::string& tag,
                                std::function<void(EventCustom*)> extra = nullptr) {
        // The callback copies tag and extra, so it still works after addLogging returns. It logs
        // before running extra, so a listener that stops propagation still logs its own tag.
        CountedListener* listener =
            CountedListener::create(name, [this, tag, extra](EventCustom* event) {
                log.push_back(tag);
                if (extra) {
                    extra(event);
                }
            });
        // Listeners made here are never passed to a node, so they always use the fixed-priority
        // path.
        dispatcher->addListenerWithPriority(listener, priority);
        return listener;
    }

    void post(const std::string& name) {
        // The event lives on the stack, so the dispatcher may use the pointer only for the length
        // of this call.
        EventCustom event(name);
        dispatcher->dispatchEvent(&event);
    }

    // Touches with the slot ids 0, 1, ...
    std::vector<Touch*> makeTouches(int count) {
        std::vector<Touch*> made;
        for (int i = 0; i < count; ++i) {
            auto* touch = new Touch();
            touch->setTouchInfo(i, 10.0f * i, 20.0f * i);
            touches.push_back(touch);
            made.push_back(touch);
        }
        return made;
    }

    void touch(EventTouch::EventCode code, const std::vector<Touch*>& which) {
        // All the given touches travel in one event of a single phase, just as one input frame
        // would deliver them.
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(which);
        dispatcher->dispatchEvent(&event);
    }

    EventDispatcher* dispatcher;
    std::vector<Touch*> touches;
    Log log;
};

// Joins ids with no separator: touches 0 and 1 give "01", and an empty list gives "".
std::string ids(const std::vector<Touch*>& touches) {
    std::string text;
    for (Touch* touch : touches) {
        text += std::to_string(touch->getID());
    }
    return text;
}

TEST_F(EventDispatcherTest, FixedPrioritiesRunAscendingAndAStoppedEventEndsTheWalk) {
    // Added in the order 2, -1, 1, 1, -5 and expected to run as -5, -1, 1a, 1b, 2.
    addLogging("e", 2, "2");
    addLogging("e", -1, "-1");
    addLogging("e", 1, "1a");
    addLogging("e", 1, "1b");  // equal priorities keep their order of arrival
    addLogging("e", -5, "-5");
    post("e");
    EXPECT_EQ(log, (Log{"-5", "-1", "1a", "1b", "2"}));

    log.clear();
    // Arrives last among the priority-1 listeners, so it runs after 1a and 1b. Its stopPropagation
    // keeps priority 2 from being reached.
    addLogging("e", 1, "stopper", [](EventCustom* event) { event->stopPropagation(); });
    post("e");
    EXPECT_EQ(log, (Log{"-5", "-1", "1a", "1b", "stopper"}));
}

TEST_F(EventDispatcherTest, EachEventReachesTheListenersOfItsOwnIdOnly) {
    Log got;
    EventListenerKeyboard* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        // Key code 7 is logged as "key 7".
        got.push_back("key " + std::to_string(code));
    };
    dispatcher->addListenerWithPriority(keys, 1);
    dispatcher->addListenerWithPriority(
        EventListenerAcceleration::create(
            [&](Acceleration* acc, Event*) { got.push_back("acc " + std::to_string(acc->x)); }),
        1);
    addLogging("named", 1, "custom");

    EventKeyboard key(7, true);
    dispatcher->dispatchEvent(&key);
    Acceleration sample;
    sample.x = 0.5;
    EventAcceleration acc(sample);
    dispatcher->dispatchEvent(&acc);
    post("named");
    post("other");
    // std::to_string(0.5) gives "0.500000". Neither the key event nor the acceleration event
    // reaches the custom listener, and "other" has no listener at all.
    EXPECT_EQ(got, (Log{"key 7", "acc 0.500000"}));
    EXPECT_EQ(log, (Log{"custom"}));
}

TEST_F(EventDispatcherTest, NothingIsDispatchedWhileSwitchedOff) {
    addLogging("e", 1, "called");
    // A listener that is already registered stays registered. Only the dispatch is skipped while
    // the switch is off.
    dispatcher->setDispatchEnabled(false);
    post("e");
    EXPECT_TRUE(log.empty());
    dispatcher->setDispatchEnabled(true);
    post("e");
    EXPECT_EQ(log, (Log{"called"}));
}

TEST_F(EventDispatcherTest, ListenersThatCannotBeCalledOrBreakTheTablesAreRefused) {
    // Without onTouchBegan nothing could be claimed.
    EventListenerTouchOneByOne* noBegan = EventListenerTouchOneByOne::create();
    dispatcher->addListenerWithPriority(noBegan, 1);
    // The refusal shows as isRegistered() staying false.
    EXPECT_FALSE(noBegan->isRegistered());

    // An all-at-once listener needs only one of its callbacks.
    EventListenerTouchAllAtOnce* endedOnly = EventListenerTouchAllAtOnce::create();
    endedOnly->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
    dispatcher->addListenerWithPriority(endedOnly, 1);
    EXPECT_TRUE(endedOnly->isRegistered());

    // A custom listener with no callback is refused, and the dispatcher returns nullptr instead of
    // a listener.
    EXPECT_EQ(dispatcher->addCustomListener("e", nullptr), nullptr);

    // Priority 0 belongs to listeners of nodes, and a node listener needs its node.
    CountedListener* zero = CountedListener::create("e", [](EventCustom*) {});
    // Both adds are refused: the priority 0 one and the node one with a null node. The listener is
    // then freed with the pool at teardown.
    dispatcher->addListenerWithPriority(zero, 0);
    dispatcher->addListenerForNode(zero, nullptr);
    EXPECT_FALSE(zero->isRegistered());

    // A second add of the same listener would leave a copy behind its removal.
    CountedListener* twice = addLogging("e", 1, "twice");
    // The second add at priority 2 is refused, so the post logs "twice" once and a single removal
    // leaves nothing to call.
    dispatcher->addListenerWithPriority(twice, 2);
    post("e");
    EXPECT_EQ(log, (Log{"twice"}));
    dispatcher->removeListener(twice);
    log.clear();
    post("e");
    EXPECT_TRUE(log.empty());

    // The touch walk reads everything under the touch ids as touch listeners.
    for (const char* touchId :
         {EventListenerTouchOneByOne::LISTENER_ID, EventListenerTouchAllAtOnce::LISTENER_ID}) {
        EXPECT_EQ(dispatcher->addCustomListener(touchId, [](EventCustom*) {}), nullptr) << touchId;
    }
    // With the custom listeners refused, this touch reaches only endedOnly, which has no began
    // callback to run.
    touch(EventTouch::EventCode::BEGAN, makeTouches(1));
    // Custom events named like them reach touch listeners, which have no callback for them.
    post(EventListenerTouchAllAtOnce::LISTENER_ID);
    // A null listener, a null removal and a null event are each expected to be ignored; the test
    // passes if none of them crashes.
    dispatcher->addListenerWithPriority(nullptr, 1);
    dispatcher->removeListener(nullptr);
    dispatcher->dispatchEvent(nullptr);
}

TEST_F(EventDispatcherTest, SwallowedTouchesAreKeptFromAllAtOnceListeners) {
    // Each case controls whether the one-by-one listener swallows, and whether it claims touch 1
    // as well as touch 0.
    struct Case {
        const char* name;
        bool swallow;
        bool claimSecond;
        const char* allAtOnceGets;  // "" = not called
    };
    const Case cases[] = {
        {"swallowing claims touch 0", true, false, "1"},
        {"swallowing claims both", true, true, ""},
        {"claims without swallowing", false, true, "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* oneByOne = EventListenerTouchOneByOne::create();
        oneByOne->setSwallowTouches(c.swallow);
        oneByOne->onTouchBegan = [&c](Touch* touch, Event*) {
            // Touch 0 is always claimed; touch 1 is claimed only when the case says so.
            return touch->getID() == 0 || c.claimSecond;
        };
        auto* allAtOnce = EventListenerTouchAllAtOnce::create();
        std::string got;
        bool called = false;
        allAtOnce->onTouchesBegan = [&](const std::vector<Touch*>& remaining, Event*) {
            called = true;
            got = ids(remaining);
        };
        // The all-at-once listener has the lower priority, yet the expected results show the
        // one-by-one listener running first. Only the touches it leaves unswallowed reach
        // onTouchesBegan.
        dispatcher->addListenerWithPriority(allAtOnce, 1);
        dispatcher->addListenerWithPriority(oneByOne, 2);

        // Swallowing with touch 0 claimed leaves "1". Swallowing with both claimed leaves nothing,
        // and the all-at-once callback is not called at all. Claiming without swallowing passes
        // "01".
        touch(EventTouch::EventCode::BEGAN, makeTouches(2));
        EXPECT_EQ(called, std::string(c.allAtOnceGets) != "");
        EXPECT_EQ(got, c.allAtOnceGets);

        // Both listeners are removed so the next case starts with an empty table. makeTouches
        // gives fresh touches with ids 0 and 1 each time.
        dispatcher->removeListener(oneByOne);
        dispatcher->removeListener(allAtOnce);
    }
}

TEST_F(EventDispatcherTest, OnlyClaimedTouchesReachMovedEndedAndCancelled) {
    Log got;
    auto* listener = EventListenerTouchOneByOne::create();
    // Touch 0 is claimed, touch 1 refused.
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        got.push_back("began " + std::to_string(touch->getID()));
        return touch->getID() == 0;
    };
    listener->onTouchMoved = [&](Touch* touch, Event*) {
        got.push_back("moved " + std::to_string(touch->getID()));
    };
    listener->onTouchEnded = [&](Touch* touch, Event*) {
        got.push_back("ended " + std::to_string(touch->getID()));
    };
    listener->onTouchCancelled = [&](Touch* touch, Event*) {
        got.push_back("cancelled " + std::to_string(touch->getID()));
    };
    dispatcher->addListenerWithPriority(listener, 1);

    const std::vector<Touch*> both = makeTouches(2);
    touch(EventTouch::EventCode::BEGAN, both);
    touch(EventTouch::EventCode::MOVED, both);
    touch(EventTouch::EventCode::ENDED, both);
    // Ended gave the claim up: a later cancel of the same touch reaches nobody.
    touch(EventTouch::EventCode::CANCELLED, both);
    // Trace: began 0 and 1 are logged, only 0 is claimed, so moved and ended reach 0 alone. Ended
    // drops the claim, so cancelled logs nothing and the claimed list ends empty.
    EXPECT_EQ(got, (Log{"began 0", "began 1", "moved 0", "ended 0"}));
    EXPECT_TRUE(listener->getClaimedTouches().empty());
}

// Each callback clears itself (a one-shot), then reads its capture, which is large enough to
// live outside the callback object: it still reads what it captured, and runs only once.
TEST_F(EventDispatcherTest, ACallbackMayClearItselfWhileItRuns) {
    Log heard;
    const std::string words = "heard once, and only once, by this callback";
    const std::vector<Touch*> one = makeTouches(1);
    // Every case that sends began uses the same single touch, with id 0.
    auto began = [this, &one] { touch(EventTouch::EventCode::BEGAN, one); };
    struct Case {
        const char* name;
        std::function<void()> arm;
        std::function<void()> send;
    };
    const std::vector<Case> cases = {
        {"custom",
         [&] {
             auto* listener = EventListenerCustom::create("e", [](EventCustom*) {});
             listener->onCustomEvent = [&heard, listener, words](EventCustom*) {
                 // The push_back after this assignment is what checks that the captured words are
                 // still readable after the slot is emptied.
                 listener->onCustomEvent = nullptr;
                 heard.push_back(words);
             };
             dispatcher->addListenerWithPriority(listener, 1);
         },
         [this] { post("e"); }},
        {"key pressed",
         [&] {
             auto* listener = EventListenerKeyboard::create();
             listener->onKeyPressed = [&heard, listener, words](EventKeyboard::KeyCode, Event*) {
                 listener->onKeyPressed = nullptr;
                 heard.push_back(words);
             };
             dispatcher->addListenerWithPriority(listener, 1);
         },
         [this] {
             EventKeyboard key(7, true);
             dispatcher->dispatchEvent(&key);
         }},
        {"acceleration",
         [&] {
             auto* listener = EventListenerAcceleration::create([](Acceleration*, Event*) {});
             listener->onAccelerationEvent = [&heard, listener, words](Acceleration*, Event*) {
                 listener->onAccelerationEvent = nullptr;
                 heard.push_back(words);
             };
             dispatcher->addListenerWithPriority(listener, 1);
         },
         [this] {
             EventAcceleration acc{Acceleration()};
             dispatcher->dispatchEvent(&acc);
         }},
        {"touch began",
         [&] {
             auto* listener = EventListenerTouchOneByOne::create();
             listener->onTouchBegan = [&heard, listener, words](Touch*, Event*) {
                 listener->onTouchBegan = nullptr;
                 heard.push_back(words);
                 // Returning false leaves the touch unclaimed. The second send runs began again
                 // and must find the slot already empty.
                 return false;
             };
             dispatcher->addListenerWithPriority(listener, 1);
         },
         began},
        {"touch ended",
         [&] {
             auto* listener = EventListenerTouchOneByOne::create();
             // Claims the touch so that ENDED reaches onTouchEnded. The second send repeats began
             // and ended, and by then ended is empty.
             listener->onTouchBegan = [](Touch*, Event*) { return true; };
             listener->onTouchEnded = [&heard, listener, words](Touch*, Event*) {
                 listener->onTouchEnded = nullptr;
                 heard.push_back(words);
             };
             dispatcher->addListenerWithPriority(listener, 1);
         },
         [this, &one, began] {
             began();
             touch(EventTouch::EventCode::ENDED, one);
         }},
        {"touches began",
         [&] {
             auto* listener = EventListenerTouchAllAtOnce::create();
             listener->onTouchesBegan = [&heard, listener, words](const std::vector<Touch*>&,
                                                                  Event*) {
                 listener->onTouchesBegan = nullptr;
                 heard.push_back(words);
             };
             dispatcher->addListenerWithPriority(listener, 1);
         },
         began},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        // Each case starts with no listeners. drain() after arm() leaves the dispatcher as the
        // only holder of the new listener, so two sends must yield exactly one entry.
        dispatcher->removeAllListeners();
        c.arm();
        drain();
        c.send();
        c.send();
        EXPECT_EQ(heard, Log{words});
    }
}

// The ways code reads a std::function member into a std::function of its own.
template <class Function, class Slot>
std::vector<std::pair<const char*, Function (*)(Slot&)>> readings() {
    // Six ways of reading, each producing a Function from the same slot reference. Each one has to
    // give the same answer to the checks in expectReadsAs.
    return {
        {"copy-initialised",
         [](Slot& slot) -> Function {
             Function read = slot;
             return read;
         }},
        {"direct-initialised",
         [](Slot& slot) -> Function {
             Function read(slot);
             return read;
         }},
        {"brace-initialised",
         [](Slot& slot) -> Function {
             Function read{slot};
             return read;
         }},
        {"assigned",
         [](Slot& slot) -> Function {
             Function read;
             read = slot;
             return read;
         }},
        {"passed as an argument",
         [](Slot& slot) -> Function { return [](Function read) { return read; }(slot); }},
        {"returned", [](Slot& slot) -> Function { return slot; }},
    };
}

// The callback in slot reads as set or not, compared with nullptr, tested and read into a
// std::function in each way; a set one is called by each reading, and each call reaches it once.
template <class Function, class Listener, class Slot, class... Args>
void expectReadsAs(bool set, Listener* listener, Slot Listener::*member, const int& calls,
                   Args... args) {
    // A reference, so that every reading and check below sees the listener's own member rather
    // than a copy.
    Slot& slot = listener->*member;
    EXPECT_EQ(static_cast<bool>(slot), set);
    // Comparisons with nullptr are checked in both operand orders, as well as the bool conversion.
    EXPECT_EQ(slot == nullptr, !set);
    EXPECT_EQ(nullptr != slot, set);
    for (const auto& reading : readings<Function, Slot>()) {
        SCOPED_TRACE(reading.first);
        Function read = reading.second(slot);
        EXPECT_EQ(static_cast<bool>(read), set);
        EXPECT_EQ(read == nullptr, !set);
        if (set) {
            // calls is taken by const reference, so the increment that record makes through read
            // is visible here.
            const int before = calls;
            read(args...);
            EXPECT_EQ(calls, before + 1);
        } else {
            // Calling an empty std::function throws std::bad_function_call, so an unset slot must
            // read as truly empty, not as a no-op.
            EXPECT_THROW(read(args...), std::bad_function_call);
        }
    }
}

// Code that saves or chains a listener's callback reads it as a std::function member: an unset
// one as empty, a set one as a callable that calls it, before and after the dispatcher called it
// and once it is cleared again, in the listener and in its clone.
TEST_F(EventDispatcherTest, AListenerCallbackReadsIntoAStdFunctionAsAStdFunctionMemberDoes) {
    Touch* finger = makeTouches(1)[0];
    const std::vector<Touch*> fingers{finger};
    int calls = 0;
    // A generic lambda that accepts any arguments, so one object fits every slot type. Returning
    // false suits the bool-returning onTouchBegan, and it also means that slot never claims.
    auto record = [&calls](auto&&...) {
        ++calls;
        return false;
    };
    // For the later phases, the dispatch first sends BEGAN so that a claiming listener owns the
    // touch. For BEGAN itself, only one event is sent.
    auto touchWith = [this, &fingers](EventTouch::EventCode code) {
        return [this, &fingers, code] {
            touch(EventTouch::EventCode::BEGAN, fingers);
            if (code != EventTouch::EventCode::BEGAN) {
                touch(code, fingers);
            }
        };
    };
    // One callback's story: read unset, set, dispatched, cleared; dispatch reaches it once.
    auto story = [&](auto function, auto* listener, auto member, std::function<void()> dispatch,
                     auto... args) {
        using Function = decltype(function);
        {
            SCOPED_TRACE("unset");
            expectReadsAs<Function>(false, listener, member, calls, args...);
            // The clone is expected to copy the slot's unset state as well.
            expectReadsAs<Function>(false, listener->clone(), member, calls, args...);
        }
        // Assigning the generic lambda converts it into the slot's std::function type.
        listener->*member = record;
        {
            SCOPED_TRACE("set");
            expectReadsAs<Function>(true, listener, member, calls, args...);
        }
        dispatcher->addListenerWithPriority(listener, 1);
        const int before = calls;
        dispatch();
        // Exactly one call is expected even for moved, ended and cancelled. Their BEGAN goes to
        // the claiming onTouchBegan, not to record.
        EXPECT_EQ(calls, before + 1);
        {
            SCOPED_TRACE("called by a dispatch");
            expectReadsAs<Function>(true, listener, member, calls, args...);
            // A clone taken after the dispatch must hold a callable that still reaches record.
            expectReadsAs<Function>(true, listener->clone(), member, calls, args...);
        }
        // Clearing after the dispatch must leave the slot empty again, not holding something the
        // dispatcher put there.
        listener->*member = nullptr;
        {
            SCOPED_TRACE("cleared");
            expectReadsAs<Function>(false, listener, member, calls, args...);
        }
        // Removing the listener keeps the next story's dispatches from reaching it.
        dispatcher->removeListener(listener);
    };
    // A one-by-one listener that claims every touch, so that the later phases reach it.
    auto claiming = [] {
        // Every touch is claimed, so moved, ended and cancelled are delivered to this listener.
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [](Touch*, Event*) { return true; };
        return listener;
    };
    using OneByOne = EventListenerTouchOneByOne;
    using AllAtOnce = EventListenerTouchAllAtOnce;
    using TouchFunction = std::function<void(Touch*, Event*)>;
    using TouchesFunction = std::function<void(const std::vector<Touch*>&, Event*)>;
    using KeyFunction = std::function<void(EventKeyboard::KeyCode, Event*)>;
    const std::vector<std::pair<const char*, std::function<void()>>> stories = {
        {"onTouchBegan",
         [&] {
             // The trailing arguments finger and nullptr are what each reading passes when it
             // calls the slot.
             story(std::function<bool(Touch*, Event*)>(), OneByOne::create(),
                   &OneByOne::onTouchBegan, touchWith(EventTouch::EventCode::BEGAN), finger,
                   nullptr);
         }},
        {"onTouchMoved",
         [&] {
             story(TouchFunction(), claiming(), &OneByOne::onTouchMoved,
                   touchWith(EventTouch::EventCode::MOVED), finger, nullptr);
         }},
        {"onTouchEnded",
         [&] {
             story(TouchFunction(), claiming(), &OneByOne::onTouchEnded,
                   touchWith(EventTouch::EventCode::ENDED), finger, nullptr);
         }},
        {"onTouchCancelled",
         [&] {
             story(TouchFunction(), claiming(), &OneByOne::onTouchCancelled,
                   touchWith(EventTouch::EventCode::CANCELLED), finger, nullptr);
         }},
        {"onTouchesBegan",
         [&] {
             story(
                 TouchesFunction(), AllAtOnce::create(), &AllAtOnce::onTouchesBegan,
                 [&] { touch(EventTouch::EventCode::BEGAN, fingers); }, fingers, nullptr);
         }},
        {"onTouchesMoved",
         [&] {
             story(
                 TouchesFunction(), AllAtOnce::create(), &AllAtOnce::onTouchesMoved,
                 [&] { touch(EventTouch::EventCode::MOVED, fingers); }, fingers, nullptr);
         }},
        {"onTouchesEnded",
         [&] {
             story(
                 TouchesFunction(), AllAtOnce::create(), &AllAtOnce::onTouchesEnded,
                 [&] { touch(EventTouch::EventCode::ENDED, fingers); }, fingers, nullptr);
         }},
        {"onTouchesCancelled",
         [&] {
             story(
                 TouchesFunction(), AllAtOnce::create(), &AllAtOnce::onTouchesCancelled,
                 [&] { touch(EventTouch::EventCode::CANCELLED, fingers); }, fingers, nullptr);
         }},
        {"onKeyPressed",
         [&] {
             story(
                 KeyFunction(), EventListenerKeyboard::create(),
                 &EventListenerKeyboard::onKeyPressed,
                 [this] {
                     EventKeyboard key(7, true);
                     dispatcher->dispatchEvent(&key);
                 },
                 7, nullptr);
         }},
        {"onKeyReleased",
         [&] {
             story(
                 KeyFunction(), EventListenerKeyboard::create(),
                 &EventListenerKeyboard::onKeyReleased,
                 [this] {
                     EventKeyboard key(7, false);
                     dispatcher->dispatchEvent(&key);
                 },
                 7, nullptr);
         }},
        {"onAccelerationEvent",
         [&] {
             story(
                 std::function<void(Acceleration*, Event*)>(),
                 EventListenerAcceleration::create(nullptr),
                 &EventListenerAcceleration::onAccelerationEvent,
                 [this] {
                     EventAcceleration sample{Acceleration()};
                     dispatcher->dispatchEvent(&sample);
                 },
                 static_cast<Acceleration*>(nullptr), nullptr);
         }},
        {"onCustomEvent",
         [&] {
             story(
                 std::function<void(EventCustom*)>(), EventListenerCustom::create("e", nullptr),
                 &EventListenerCustom::onCustomEvent, [this] { post("e"); },
                 static_cast<EventCustom*>(nullptr));
         }},
    };
    for (const auto& one : stories) {
        SCOPED_TRACE(one.first);
        one.second();
    }
}

// A callback swapped in or out of its slot, before or after the dispatcher called it, is the
// callback the slot then holds: a dispatch calls what the slot holds now, and what was swapped
// out is a callback of its own.
TEST_F(EventDispatcherTest, AListenerCallbackSwapsAsAStdFunctionMemberDoes) {
    Log got;
    auto saying = [&got](const std::string& word) {
        return [&got, word](EventCustom*) { got.push_back(word); };
    };
    auto* listener = EventListenerCustom::create("e", saying("first"));
    dispatcher->addListenerWithPriority(listener, 1);
    // Trace: "first". After the std::swap the slot holds "second", so the post and then
    // other(nullptr) log "second" and "first". The member swap restores "first" in the slot and
    // "second" in other. Emptying the slot leaves the last post silent.
    post("e");
    std::function<void(EventCustom*)> other = saying("second");
    std::swap(listener->onCustomEvent, other);
    post("e");
    other(nullptr);
    listener->onCustomEvent.swap(other);
    post("e");
    other(nullptr);
    std::function<void(EventCustom*)> none;
    none.swap(listener->onCustomEvent);
    post("e");
    EXPECT_FALSE(listener->onCustomEvent);
    EXPECT_EQ(got, (Log{"first", "second", "first", "first", "second"}));

    auto* touchListener = EventListenerTouchOneByOne::create();
    touchListener->onTouchBegan = [&got](Touch*, Event*) {
        got.push_back("began");
        return false;
    };
    dispatcher->addListenerWithPriority(touchListener, 1);
    const std::vector<Touch*> fingers = makeTouches(1);
    touch(EventTouch::EventCode::BEGAN, fingers);
    std::function<bool(Touch*, Event*)> claim = [&got](Touch*, Event*) {
        got.push_back("claim");
        return true;
    };
    // After the swap the slot holds claim, and claim holds the old began callback. The dispatch
    // logs "claim" and claims the finger; claim(nullptr, nullptr) logs "began" and returns false.
    std::swap(claim, touchListener->onTouchBegan);
    touch(EventTouch::EventCode::BEGAN, fingers);
    EXPECT_FALSE(claim(nullptr, nullptr));
    EXPECT_EQ(touchListener->getClaimedTouches(), fingers);
    EXPECT_EQ(got, (Log{"first", "second", "first", "first", "second", "began", "claim", "began"}));
}

// A callback that chains the one it replaced, which was never set: the saved one reads as unset,
// and the touch that reaches the chain is claimed by its own default.
TEST_F(EventDispatcherTest, ACallbackChainingAnUnsetOneRunsItsOwnDefaultInATouchDispatch) {
    auto* listener = EventListenerTouchOneByOne::create();
    // Copied from a slot that was never set, so previous is empty.
    std::function<bool(Touch*, Event*)> previous = listener->onTouchBegan;
    listener->onTouchBegan = [previous](Touch* touch, Event* event) {
        // With previous empty, this returns true and the finger is claimed.
        return previous ? previous(touch, event) : true;
    };
    dispatcher->addListenerWithPriority(listener, 1);
    Touch* finger = makeTouches(1)[0];
    touch(EventTouch::EventCode::BEGAN, {finger});
    EXPECT_EQ(listener->getClaimedTouches(), std::vector<Touch*>{finger});
}

TEST_F(EventDispatcherTest, ATouchEventWithoutTouchListenersDoesNothing) {
    // Only a custom listener exists, so the touch event finds nothing to call.
    addLogging("e", 1, "other");
    touch(EventTouch::EventCode::BEGAN, makeTouches(3));
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherTest, ListenersRemovedInACallbackAreSkippedThenFreedAtTheEnd) {
    CountedListener* later = nullptr;
    CountedListener* self = nullptr;
    // Both removals happen during the call of the priority-1 listener. The priority-2 listener is
    // then skipped.
    self = addLogging("e", 1, "self", [&](EventCustom*) {
        dispatcher->removeListener(self);
        dispatcher->removeListener(later);
    });
    later = addLogging("e", 2, "later");
    // After the drain, the dispatcher is the only holder of both listeners.
    drain();
    ASSERT_EQ(CountedListener::live, 2);

    post("e");
    EXPECT_EQ(log, (Log{"self"}));
    // Both were freed by the end of that same post.
    EXPECT_EQ(CountedListener::live, 0);
    post("e");
    EXPECT_EQ(log, (Log{"self"}));
}

TEST_F(EventDispatcherTest, ListenersAddedInACallbackWaitForTheNextDispatch) {
    bool added = false;
    addLogging("e", 1, "adder", [&](EventCustom*) {
        if (!added) {
            // The guard keeps the adding to the first dispatch only.
            added = true;
            addLogging("e", -1, "early");
            addLogging("e", 2, "late");
        }
    });
    post("e");
    EXPECT_EQ(log, (Log{"adder"}));
    log.clear();
    post("e");
    // The listeners added during the first dispatch were not called then, even "late", whose
    // priority 2 came after the adder. Now all three run in priority order: -1, 1, 2.
    EXPECT_EQ(log, (Log{"early", "adder", "late"}));
}

TEST_F(EventDispatcherTest, ANestedDispatchRunsAndChangesWaitForTheOutermostEnd) {
    CountedListener* victim = nullptr;
    addLogging("outer", 1, "outer", [&](EventCustom*) {
        // During this outer dispatch, each inner post removes the victim and adds one more "added"
        // listener at priority 3. The second removal is of nullptr.
        post("inner");
        // The inner dispatch removed the victim; it is skipped here already.
        post("inner");
    });
    addLogging("inner", 1, "inner", [&](EventCustom*) {
        dispatcher->removeListener(victim);
        victim = nullptr;
        addLogging("outer", 3, "added");
    });
    victim = addLogging("outer", 2, "victim");
    // outer, inner and victim now have the dispatcher as their only holder.
    drain();

    post("outer");
    // Neither the victim nor the listeners added during the outer dispatch ran in it.
    EXPECT_EQ(log, (Log{"outer", "inner", "inner"}));
    // The victim was freed when the outer dispatch ended.
    EXPECT_EQ(CountedListener::live, 2 + 2);  // outer, inner and the two added

    log.clear();
    post("outer");
    EXPECT_EQ(log[0], "outer");
    // The inner posts in this second run log more entries, so only the two ends are checked. The
    // last one comes from an "added" listener at priority 3.
    EXPECT_EQ(log.back(), "added");
}

TEST_F(EventDispatcherTest, AListenerOfAnotherIdRemovedDuringADispatchIsFreedAtItsEnd) {
    // A label dying in a touch callback: its listener's id is one nobody posts.
    CountedListener* purge = addLogging("__cc_PURGE_FONTATLAS", 1, "purge");
    auto* oneByOne = EventListenerTouchOneByOne::create();
    oneByOne->onTouchBegan = [&](Touch*, Event*) {
        dispatcher->removeListener(purge);
        return false;
    };
    dispatcher->addListenerWithPriority(oneByOne, 1);
    drain();
    // The touch listener is not a CountedListener, so the one live listener is purge.
    ASSERT_EQ(CountedListener::live, 1);

    touch(EventTouch::EventCode::BEGAN, makeTouches(1));
    // The removal happened inside a touch dispatch, and the listener was freed when that dispatch
    // ended.
    EXPECT_EQ(CountedListener::live, 0);

    // The same with removal of every listener of the id.
    addLogging("__cc_PURGE_FONTATLAS", 1, "purge");
    // Replacing the callback of a listener that is already registered changes what the next
    // dispatch calls.
    oneByOne->onTouchBegan = [&](Touch*, Event*) {
        dispatcher->removeListenersForId("__cc_PURGE_FONTATLAS");
        return false;
    };
    drain();
    touch(EventTouch::EventCode::BEGAN, makeTouches(1));
    EXPECT_EQ(CountedListener::live, 0);
}

// A listener removed during a dispatch and added back before its end, as a listener moved to
// another priority or re-registering itself is: it is skipped for the rest of that dispatch, then
// registered once, in its new place, and freed only with its last holder.
TEST_F(EventDispatcherTest, AListenerRemovedAndAddedBackDuringADispatchStaysRegisteredOnce) {
    // What a dispatch of "inner", posted by a case, does to "mover".
    std::function<void(CountedListener * mover)> inner;
    struct Case {
        const char* name;
        // Runs once, inside the first dispatch, from the listener "first" (priority 1); "mover"
        // (priority 2) is the one removed and added back.
        std::function<void(CountedListener* mover)> during;
        // What the first and the second dispatch log, and whether the dispatcher keeps "mover".
        Log firstLog;
        Log secondLog;
        bool kept;
    };
    // Returns a during step that removes the mover and adds it straight back at the given
    // priority.
    auto removeAndAdd = [this](int priority) {
        return [this, priority](CountedListener* mover) {
            dispatcher->removeListener(mover);
            dispatcher->addListenerWithPriority(mover, priority);
        };
    };
    // Each case runs "first" at priority 1 and "mover" at priority 2. "moved ahead" expects -1 to
    // run first, so the second log is mover then first. Cases that remove every listener of the
    // id, or every listener, also remove "first", so the second log is mover alone.
    const std::vector<Case> cases = {
        {"added back in its place", removeAndAdd(2), {"first"}, {"first", "mover"}, true},
        {"moved ahead of the others", removeAndAdd(-1), {"first"}, {"mover", "first"}, true},
        {"added back from a nested dispatch",
         [this, &inner](CountedListener* mover) {
             dispatcher->removeListener(mover);
             // Set during the outer dispatch, so the nested "inner" dispatch adds the mover back
             // at priority 3.
             inner = [this](CountedListener* mover) {
                 dispatcher->addListenerWithPriority(mover, 3);
             };
             post("inner");
         },
         {"first"},
         {"first", "mover"},
         true},
        {"removed in a nested dispatch, added back after it",
         [this, &inner](CountedListener* mover) {
             // The nested dispatch removes the mover, and the outer callback adds it back after
             // the nested one returns.
             inner = [this](CountedListener* mover) { dispatcher->removeListener(mover); };
             post("inner");
             dispatcher->addListenerWithPriority(mover, 3);
         },
         {"first"},
         {"first", "mover"},
         true},
        {"every listener of its id removed, then it is added back",
         [this](CountedListener* mover) {
             dispatcher->removeListenersForId("e");
             dispatcher->addListenerWithPriority(mover, 2);
         },
         {"first"},
         {"mover"},
         true},
        {"every listener removed, then it is added back",
         [this](CountedListener* mover) {
             dispatcher->removeAllListeners();
             dispatcher->addListenerWithPriority(mover, 2);
         },
         {"first"},
         {"mover"},
         true},
        {"added back, then removed again",
         [this, removeAndAdd](CountedListener* mover) {
             removeAndAdd(2)(mover);
             dispatcher->removeListener(mover);
         },
         {"first"},
         {"first"},
         false},
        {"added back twice: the second addition is refused",
         [this, removeAndAdd](CountedListener* mover) {
             removeAndAdd(2)(mover);
             // Refused because the mover is already waiting to be added. Were it accepted, the
             // mover would be added twice.
             dispatcher->addListenerWithPriority(mover, 3);
         },
         {"first"},
         {"first", "mover"},
         true},
        {"removed and added back twice",
         [removeAndAdd](CountedListener* mover) {
             removeAndAdd(3)(mover);
             removeAndAdd(2)(mover);
         },
         {"first"},
         {"first", "mover"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty dispatcher and an empty pool. inner is reset so no nested
        // step carries over.
        dispatcher->removeAllListeners();
        drain();
        log.clear();
        inner = nullptr;
        ASSERT_EQ(CountedListener::live, 0);

        CountedListener* mover = nullptr;
        bool done = false;
        // Listens for "inner" and runs whatever step the case put in inner. This listener is not
        // counted.
        dispatcher->addCustomListener("inner", [&](EventCustom*) {
            if (inner) {
                inner(mover);
            }
        });
        addLogging("e", 1, "first", [&](EventCustom*) {
            if (!done) {
                done = true;
                c.during(mover);
            }
        });
        mover = addLogging("e", 2, "mover");
        // The test's own reference shows whether the dispatcher still holds it.
        mover->retain();
        drain();

        post("e");
        EXPECT_EQ(log, c.firstLog);
        log.clear();
        post("e");
        EXPECT_EQ(log, c.secondLog);
        EXPECT_EQ(mover->isRegistered(), c.kept);
        // 2 means the test's reference plus the dispatcher's. 1 means the test's reference alone.
        EXPECT_EQ(mover->getReferenceCount(), c.kept ? 2u : 1u);
        mover->release();
    }
}

TEST_F(EventDispatcherTest, RemoveAllKeepsTheInternalIdsAndTheDestructorFreesEverything) {
    for (const char* id :
         {"event_come_to_foreground", "event_come_to_background", "event_renderer_recreated"}) {
        // Each internal id logs its own name when posted.
        addLogging(id, 1, id);
    }
    addLogging("e", 1, "e");
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    dispatcher->addListenerWithPriority(keys, 1);
    // One waiting to be added when everything goes.
    addLogging("during", 1, "during", [&](EventCustom*) {
        addLogging("waiting", 1, "waiting");
        dispatcher->removeAllListeners();
    });
    drain();
    // Five counted listeners: the three internal ones, "e" and "during". The keyboard listener is
    // not a CountedListener.
    ASSERT_EQ(CountedListener::live, 5);

    // The "during" callback adds "waiting", which is still waiting to be added, and then removes
    // every listener.
    post("during");
    drain();
    // Only the three internal-id listeners survive. "e", "during" and the never-added "waiting"
    // are freed.
    EXPECT_EQ(CountedListener::live, 3);
    for (const char* id : {"e", "waiting", "event_come_to_foreground", "event_come_to_background",
                           "event_renderer_recreated"}) {
        post(id);
    }
    // "e" and "waiting" log nothing, because they are gone.
    EXPECT_EQ(log, (Log{"during", "event_come_to_foreground", "event_come_to_background",
                        "event_renderer_recreated"}));

    dispatcher->release();
    // Null tells the fixture destructor not to release the dispatcher a second time.
    dispatcher = nullptr;
    // Releasing the dispatcher freed the internal-id listeners that removeAllListeners had kept.
    EXPECT_EQ(CountedListener::live, 0);
}

// The same for listeners of nodes in a running scene, moved between nodes or re-registered by
// their node, through the calls a node makes on the dispatcher.
class NodeListenerTest : public test::DirectorFixture {
protected:
    void SetUp() override {
        director = Director::getInstance();
        auto* view = new test::RecordingGLView(&viewLog);
        director->setGLView(view);
        // The test gives up the reference it got from new once the director has the view.
        view->release();
        dispatcher = director->getEventDispatcher();
        Scene* scene = Scene::create();
        // Drawn in this order, so dispatched to "back" last.
        back = Node::create();
        front = Node::create();
        scene->addChild(back);
        scene->addChild(front);
        director->runFirstScene(scene);
        // One frame is drawn before any test dispatches, so the draw order of the two nodes is in
        // place.
        director->drawFrame();
    }

    EventListenerCustom* listenFor(Node* node, const std::string& tag,
                                   std::function<void()> extra = nullptr) {
        auto* listener = EventListenerCustom::create("e", [this, tag, extra](EventCustom*) {
            log.push_back(tag);
            if (extra) {
                extra();
            }
        });
        // Registered for the node instead of at a fixed priority. The node decides its place in
        // the order.
        dispatcher->addListenerForNode(listener, node);
        return listener;
    }

    // Clears the log first, so it returns only what this one dispatch logged.
    Log post() {
        log.clear();
        EventCustom event("e");
        dispatcher->dispatchEvent(&event);
        return log;
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Node* back = nullptr;
    Node* front = nullptr;
    std::vector<std::string> viewLog;
    Log log;
};

TEST_F(NodeListenerTest, ANodeListenerRemovedAndAddedBackDuringADispatchStaysRegisteredOnce) {
    struct Case {
        const char* name;
        // Runs once, inside the first dispatch, from the listener of "front"; "mover" listens
        // for "back" until then.
        std::function<void(EventListener* mover)> during;
        Log secondLog;
    };
    const std::vector<Case> cases = {
        {"re-registered for its node",
         [this](EventListener* mover) {
             dispatcher->removeListener(mover);
             dispatcher->addListenerForNode(mover, back);
         },
         {"front", "mover"}},
        {"moved to another node",
         [this](EventListener* mover) {
             dispatcher->removeListener(mover);
             dispatcher->addListenerForNode(mover, front);
         },
         {"front", "mover"}},
        {"its node's listeners removed, then it is added back",
         [this](EventListener* mover) {
             dispatcher->removeListenersForNode(back);
             dispatcher->addListenerForNode(mover, back);
         },
         {"front", "mover"}},
        {"moved to a fixed priority while its node is paused",
         [this](EventListener* mover) {
             dispatcher->pauseListenersForNode(back);
             dispatcher->removeListener(mover);
             // The expected second log puts fixed priority -1 ahead of the node listener of front.
             dispatcher->addListenerWithPriority(mover, -1);
             dispatcher->resumeListenersForNode(back);
         },
         {"mover", "front"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets both nodes and resumes back, because the previous case may have left back paused.
        dispatcher->removeListenersForNode(front);
        dispatcher->removeListenersForNode(back);
        dispatcher->resumeListenersForNode(back);
        EventListener* mover = listenFor(back, "mover");
        // The test's own reference, so a count of 2 later shows the dispatcher still holds the
        // mover.
        mover->retain();
        bool done = false;
        listenFor(front, "front", [&] {
            if (!done) {
                done = true;
                c.during(mover);
            }
        });
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();

        // front is dispatched before back. The mover is removed during front's callback and
        // skipped for the rest of this dispatch.
        EXPECT_EQ(post(), (Log{"front"}));
        EXPECT_EQ(post(), c.secondLog);
        EXPECT_TRUE(mover->isRegistered());
        EXPECT_EQ(mover->getReferenceCount(), 2u);
        // Removing the mover leaves the test's reference as the last one, and the release below
        // frees it.
        dispatcher->removeListener(mover);
        mover->release();
    }
}

}  // namespace
}  // namespace engine
