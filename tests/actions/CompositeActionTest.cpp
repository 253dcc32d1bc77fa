/*
 * Tests for composite actions (Sequence, Spawn, RepeatForever, ReverseTime, DelayTime) and their
 * ownership of parts, plus one frame-loop test on the scene fixture. Most tests use the fixture's
 * RecordingAction, which logs "name start", "name <time>" and "name stop". Clones log with a prime
 * and reverses with a leading minus. The run and frames helpers feed time deltas to the action
 * manager. Each take() is compared only against the entries logged since the previous take.
 * FreedAction logs its own destruction, so tests can see when a part is freed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "engine/actions/ActionEase.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/EaseOut.h"
#include "engine/actions/ExtraAction.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/ReverseTime.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "host/app/RunLoop.h"
#include "tests/actions/ActionFixture.h"
#include "tests/scene/SceneTestSupport.h"

namespace engine {
namespace {

using test::ActionLog;
using test::RecordingAction;
using test::RecordingInstantAction;

class CompositeActionTest : public test::ActionFixture {
protected:
    // Every recording action writes to the fixture's shared log.
    RecordingAction* rec(const char* name, float duration) {
        return RecordingAction::create(name, &log, duration);
    }
};

// Trace, with a total of 6 s. At 1.5 s the overall time is 0.25, which is 0.5 of the inner pair.
// That lies past the inner split at 1/3, so a finishes and b gets (0.5 − 1/3)/(2/3) = 0.25. At 3 s
// the overall time reaches the outer split at 0.5: b ends and c starts at 0.
TEST_F(CompositeActionTest, ListOfThreeFoldsFromTheLeftWithItsSplits) {
    // ((a, b), c): 6 s; the outer split lies at 3/6, the inner one at 1/3.
    Sequence* sequence = Sequence::create(rec("a", 1), rec("b", 2), rec("c", 3), nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 6.0f);
    run(sequence);
    frames({0.0f, 1.5f, 1.5f, 3.0f});
    EXPECT_EQ(take(), (ActionLog{"a start", "a 0", "a 1", "a stop", "b start", "b 0.25", "b 1",
                                 "b stop", "c start", "c 0", "c 1", "c stop"}));
}

// A list of one is padded with ExtraAction, whose zero duration leaves the total at a's 1 s.
TEST_F(CompositeActionTest, LoneActionRunsWithAnExtraActionAndEndsWithIt) {
    Sequence* sequence = Sequence::create(rec("a", 1), nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 1.0f);
    Spawn* spawn = Spawn::create(rec("s", 2), nullptr);
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 2.0f);
    EXPECT_EQ(ExtraAction::create()->getDuration(), 0.0f);

    run(sequence);
    // Frames of 0, 0.5 and 0.5 s give a the times 0, 0.5 and 1.
    frames({0.0f, 0.5f, 0.5f});
    EXPECT_EQ(take(), (ActionLog{"a start", "a 0", "a 0.5", "a 1", "a stop"}));
    // Once finished, the sequence is gone from the manager, so no action remains on the node.
    EXPECT_EQ(manager->getActionByTag(Action::INVALID_TAG, node), nullptr);
}

TEST_F(CompositeActionTest, NullPartsGiveNullInsteadOfACrash) {
    RecordingAction* a = rec("a", 1);
    MoveTo* absolute = MoveTo::create(1, Vec2(5, 5));
    // Every case is built eagerly when the array is initialised, before any check runs.
    const struct {
        const char* what;
        Action* made;
    } cases[] = {
        {"sequence of a null first", Sequence::create(nullptr, a, nullptr)},
        {"spawn of a null first", Spawn::create(nullptr, a, nullptr)},
        {"sequence pair with a null", Sequence::createWithTwoActions(a, nullptr)},
        {"spawn pair with a null", Spawn::createWithTwoActions(nullptr, a)},
        {"repeat of null", RepeatForever::create(nullptr)},
        {"reverse time of null", ReverseTime::create(nullptr)},
        {"ease of null", EaseOut::create(nullptr, 2)},
        {"reverse of a sequence with a move-to", Sequence::create(a, absolute, nullptr)->reverse()},
        {"reverse of a spawn with a move-to", Spawn::create(absolute, a, nullptr)->reverse()},
        {"reverse of a repeated move-to", RepeatForever::create(absolute)->reverse()},
        {"reverse of an eased move-to", EaseOut::create(absolute, 2)->reverse()},
        {"reverse time of an action without a clone",
         ReverseTime::create(test::PlainEase::create(a))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.made, nullptr) << c.what;
    }
    // Nothing was started on the way.
    EXPECT_TRUE(log.empty());
}

TEST_F(CompositeActionTest, TwoCallbacksLastEpsilonAndEachFiresOnceInTheFirstFrame) {
    int first = 0;
    int second = 0;
    Sequence* sequence = Sequence::create(CallFunc::create([&] { ++first; }),
                                          CallFunc::create([&] { ++second; }), nullptr);
    // Two instant parts would give zero, so the pair lasts FLT_EPSILON, as a zero DelayTime does
    // further down.
    EXPECT_EQ(sequence->getDuration(), FLT_EPSILON);
    run(sequence);
    // One 1/60 s frame is far past FLT_EPSILON, so both callbacks fire in it. The later frames
    // find the sequence already removed.
    frames({1.0f / 60});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    frames({1.0f / 60, 1.0f / 60});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(manager->getActionByTag(Action::INVALID_TAG, node), nullptr);
}

// Plain pair: a frame of 1.5 s is 0.75 overall, past the split at 0.5, so a ends and b gets 0.5.
TEST_F(CompositeActionTest, AFrameJumpingPastTheSplitFinishesTheFirstBeforeTheSecondStarts) {
    // A plain pair, and a pair nested as the second part, so that its first step already lies
    // past its own split.
    run(Sequence::create(rec("a", 1), rec("b", 1), nullptr));
    frames({0.0f, 1.5f});
    EXPECT_EQ(take(), (ActionLog{"a start", "a 0", "a 1", "a stop", "b start", "b 0.5"}));
    // Clears the first run before the second one starts on the same node.
    node->stopAllActions();

    run(Sequence::create(rec("x", 1), Sequence::create(rec("a", 1), rec("b", 1), nullptr),
                         nullptr));
    // Nested pair: x lasts 1 s and the inner pair 2 s. At 2.5 s the inner pair is at (2.5 − 1)/2 =
    // 0.75, past its own split on its very first update. So a starts and jumps straight to 1,
    // without ever logging 0.
    frames({0.0f, 2.5f});
    EXPECT_EQ(take(), (ActionLog{"x start", "x 0", "x 1", "x stop", "a start", "a 1", "a stop",
                                 "b start", "b 0.5"}));
}

TEST_F(CompositeActionTest, ReverseTimePlaysTheSamePairBackwardsOnAClone) {
    Sequence* forward = Sequence::create(rec("a", 1), rec("b", 1), nullptr);
    ReverseTime* backward = ReverseTime::create(forward);
    ASSERT_NE(backward, nullptr);
    EXPECT_FLOAT_EQ(backward->getDuration(), 2.0f);
    run(backward);
    // Time runs from 1 down to 0. The first frame hands the clone 1. At 1.25 s it hands 0.375,
    // which is below the split, so b' goes back to 0 and a' restarts at 0.75.
    frames({0.0f, 0.5f, 0.75f, 0.75f});
    // Only the clones ("a'", "b'") run; the pair passed in is untouched.
    EXPECT_EQ(take(), (ActionLog{"a' start", "a' 1", "a' stop", "b' start", "b' 1", "b' 0.5",
                                 "b' 0", "b' stop", "a' start", "a' 0.75", "a' 0", "a' stop"}));
    EXPECT_EQ(forward->getTarget(), nullptr);
    EXPECT_EQ(forward->getOriginalTarget(), nullptr);

    // Its reverse is the forward action again.
    auto* again = backward->reverse();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, forward);
    EXPECT_FLOAT_EQ(again->getDuration(), 2.0f);
}

TEST_F(CompositeActionTest, SequenceCloneAndReverseCarryTheirParts) {
    Sequence* sequence = Sequence::create(rec("a", 1), rec("b", 2), nullptr);
    run(sequence->clone());
    frames({0.0f, 3.0f});
    EXPECT_EQ(take(),
              (ActionLog{"a' start", "a' 0", "a' 1", "a' stop", "b' start", "b' 1", "b' stop"}));
    // The reverse runs the parts in the opposite order, each part reversed: b lasts 2 s, so -b
    // spans the first two thirds.
    run(sequence->reverse());
    frames({0.0f, 3.0f});
    EXPECT_EQ(take(),
              (ActionLog{"-b start", "-b 0", "-b 1", "-b stop", "-a start", "-a 1", "-a stop"}));
}

TEST_F(CompositeActionTest, RepeatRestartsWithTheOvershoot) {
    RecordingAction* inner = rec("a", 1);
    RepeatForever* repeat = RepeatForever::create(inner);
    EXPECT_EQ(repeat->getDuration(), 0.0f);
    run(repeat);
    // At 1.2 s the inner action reaches 1 and restarts with the 0.2 s overshoot. No "a stop" is
    // logged between rounds.
    frames({0.0f, 0.3f, 0.3f, 0.3f, 0.3f});
    EXPECT_EQ(take(), (ActionLog{"a start", "a 0", "a 0.3", "a 0.6", "a 0.9", "a 1", "a start",
                                 "a 0", "a 0.2"}));
    EXPECT_NEAR(inner->getElapsed(), 0.2f, 1e-5f);
    EXPECT_FALSE(repeat->isDone());

    // One huge frame restarts once, with the overshoot reduced to within one round.
    frames({1000.5f});
    ActionLog huge = take();
    EXPECT_EQ(std::count(huge.begin(), huge.end(), "a start"), 1);
    EXPECT_EQ(huge.front(), "a 1");
    EXPECT_LT(inner->getElapsed(), 1.0f);

    // An endless frame carries nothing over.
    frames({std::numeric_limits<float>::infinity()});
    EXPECT_EQ(take(), (ActionLog{"a 1", "a start", "a 0", "a 0"}));

    // Removing it does not stop the inner action; nor does its own stop.
    repeat->stop();
    node->stopAllActions();
    EXPECT_TRUE(take().empty());
}

TEST_F(CompositeActionTest, SpawnLastsAsTheLongerPartAndHoldsTheShorterAtItsEnd) {
    // The 1 s part is padded with a 2 s delay in a sequence. The 3 s part is started directly,
    // which is why "b start" comes first.
    Spawn* spawn = Spawn::create(rec("a", 1), rec("b", 3), nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);
    run(spawn);
    // At 1.5 s the spawn is at 0.5. a's padded sequence splits at 1/3, so a finishes while b is at
    // 0.5.
    frames({0.0f, 1.5f, 0.75f, 0.75f});
    // The short part sits in a sequence with a delay, which starts it at its first update.
    EXPECT_EQ(take(), (ActionLog{"b start", "a start", "a 0", "b 0", "a 1", "a stop", "b 0.5",
                                 "b 0.75", "b 1", "b stop"}));

    // On a node: the short move ends after 1 s and waits there.
    Node* mover = Node::create();
    run(Spawn::create(MoveBy::create(1, Vec2(10, 0)), MoveBy::create(3, Vec2(0, 30)), nullptr),
        mover);
    // At 1.5 s the x move is finished at 10, and the y move is half done at 15.
    frames({0.0f, 1.5f});
    EXPECT_FLOAT_EQ(mover->getPositionX(), 10.0f);
    EXPECT_FLOAT_EQ(mover->getPositionY(), 15.0f);
    frames({1.5f});
    EXPECT_FLOAT_EQ(mover->getPositionX(), 10.0f);
    EXPECT_FLOAT_EQ(mover->getPositionY(), 30.0f);
}

TEST_F(CompositeActionTest, DelayWaitsAndItsCloneAndReverseWaitAsLong) {
    DelayTime* delay = DelayTime::create(0.5f);
    EXPECT_FLOAT_EQ(delay->clone()->getDuration(), 0.5f);
    EXPECT_FLOAT_EQ(delay->reverse()->getDuration(), 0.5f);
    // A zero delay is raised to FLT_EPSILON.
    EXPECT_EQ(DelayTime::create(0)->getDuration(), FLT_EPSILON);
}

// An action of one second that does nothing and notes in a log when it is freed.
class FreedAction : public ActionInterval {
public:
    // Clone and reverse return null, so this action only suits tests that need neither.
    static FreedAction* create(std::string name, ActionLog* log) {
        auto* action = new FreedAction(std::move(name), log);
        action->initWithDuration(1.0f);
        action->autorelease();
        return action;
    }
    ~FreedAction() override { _log->push_back("free " + _name); }

    FreedAction* clone() const override { return nullptr; }
    FreedAction* reverse() const override { return nullptr; }
    void update(float) override {}

private:
    FreedAction(std::string name, ActionLog* log) : _name(std::move(name)), _log(log) {}

    std::string _name;
    ActionLog* _log;
};

TEST_F(CompositeActionTest, ListsLetTheirPartsGoFromTheFirstToTheLast) {
    using Make =
        std::function<FiniteTimeAction*(FiniteTimeAction*, FiniteTimeAction*, FiniteTimeAction*)>;
    const struct {
        const char* name;
        Make make;
    } cases[] = {
        {"Sequence", [](auto* a, auto* b, auto* c) { return Sequence::create(a, b, c, nullptr); }},
        {"Spawn", [](auto* a, auto* b, auto* c) { return Spawn::create(a, b, c, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ((a, b), c) of parts that last alike, so that no part is padded with a delay.
        FiniteTimeAction* list =
            c.make(FreedAction::create("a", &log), FreedAction::create("b", &log),
                   FreedAction::create("c", &log));
        ASSERT_NE(list, nullptr);
        // The list is retained before the pool is cleared, so afterwards the list alone holds the
        // parts.
        list->retain();
        // Emptying the pool drops its references, yet the log stays empty because the list keeps
        // all three parts alive.
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_TRUE(take().empty());

        // Freeing the list frees its parts from first to last: the inner pair's a and b, then c.
        list->release();
        EXPECT_EQ(take(), (ActionLog{"free a", "free b", "free c"}));
    }
}

// Calls init again on a live pair with its own two parts in the opposite order.
TEST_F(CompositeActionTest, APairSetUpAgainWithItsOwnPartsSwappedKeepsBoth) {
    using Make = std::function<ActionInterval*(FiniteTimeAction*, FiniteTimeAction*)>;
    using SetUp = std::function<bool(ActionInterval*, FiniteTimeAction*, FiniteTimeAction*)>;
    const struct {
        const char* name;
        Make make;
        SetUp setUpAgain;
    } cases[] = {
        {"Sequence", [](auto* a, auto* b) { return Sequence::createWithTwoActions(a, b); },
         [](ActionInterval* pair, auto* a, auto* b) {
             // The cast is needed because make returns the pair only as ActionInterval*.
             return static_cast<Sequence*>(pair)->initWithTwoActions(a, b);
         }},
        {"Spawn", [](auto* a, auto* b) { return Spawn::createWithTwoActions(a, b); },
         [](ActionInterval* pair, auto* a, auto* b) {
             return static_cast<Spawn*>(pair)->initWithTwoActions(a, b);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parts that last alike, so that neither is padded with a delay.
        FiniteTimeAction* a = FreedAction::create("a", &log);
        FiniteTimeAction* b = FreedAction::create("b", &log);
        ActionInterval* pair = c.make(a, b);
        ASSERT_NE(pair, nullptr);
        pair->retain();
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();

        // The pair alone holds a and b.
        ASSERT_TRUE(c.setUpAgain(pair, b, a));
        EXPECT_TRUE(take().empty());
        // Sequence adds the two 1 s parts, while Spawn takes the longer of them.
        EXPECT_FLOAT_EQ(pair->getDuration(), c.name == std::string("Sequence") ? 2.0f : 1.0f);

        pair->release();
        // The part now first, b, is freed first.
        EXPECT_EQ(take(), (ActionLog{"free b", "free a"}));
    }
}

// The frame loop on the virtual clock, as the game runs a candy's flight.
class CandyFlightTest : public test::SceneFixture {};

TEST_F(CandyFlightTest, MoveThenCallbackCallsBackInTheFrameTheNodeReachesItsEnd) {
    Scene* scene = Scene::create();
    Node* candy = Node::create();
    candy->setPosition(0, 480);
    scene->addChild(candy);
    // Two refreshes let the scene start running before the action is added.
    director->runFirstScene(scene);
    host::RunLoop::main().runRefreshes(2);

    const Vec2 end(320, 480);
    int calls = 0;
    Vec2 seenAtCall;
    candy->runAction(Sequence::create(MoveTo::create(0.5f, end), CallFunc::create([&] {
                                          ++calls;
                                          seenAtCall = candy->getPosition();
                                      }),
                                      nullptr));
    int arrivedInFrame = -1;
    int calledInFrame = -1;
    // The loop stops once the callback has fired, or after 60 frames.
    for (int frame = 0; frame < 60 && calledInFrame < 0; ++frame) {
        host::RunLoop::main().runRefreshes(1);
        if (arrivedInFrame < 0 && candy->getPosition().equals(end)) {
            arrivedInFrame = frame;
        }
        if (calls > 0) {
            calledInFrame = frame;
        }
    }
    EXPECT_GT(arrivedInFrame, 20);
    // The callback runs in the same frame as the arrival, and sees the final position.
    EXPECT_EQ(calledInFrame, arrivedInFrame);
    EXPECT_TRUE(seenAtCall.equals(end));
    host::RunLoop::main().runRefreshes(3);
    // Three more frames bring no second call.
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
