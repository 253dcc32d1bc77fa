/*
 * Checks how timed and instant actions turn the dt given to step into the normalised times given
 * to update, using small subclasses that record every update call. Each test builds a recorder,
 * calls startWithTarget with no target before stepping, and compares the recorded times with an
 * expected list. stepUntilDone keeps stepping until isDone reports true. Other tests cover how
 * unusable durations are stored, restarting after stop, and the tag, targets and description of a
 * new action.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

namespace engine {
namespace {

// A timed action that records every normalised time it is given.
class RecordingInterval : public ActionInterval {
public:
    explicit RecordingInterval(float duration) { initWithDuration(duration); }

    // No test here copies or reverses a recorder, so these overrides just return null.
    RecordingInterval* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }
    void update(float t) override { times.push_back(t); }

    std::vector<float> times;
};

class RecordingInstant : public ActionInstant {
public:
    RecordingInstant* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }
    void update(float t) override { times.push_back(t); }

    std::vector<float> times;
};

// Steps until the action is done (at most limit steps) and returns how many steps it took.
int stepUntilDone(Action* action, float dt, int limit) {
    // Counting starts at 1, so the result includes the step that finished the action; -1 means
    // limit steps passed without finishing.
    for (int steps = 1; steps <= limit; ++steps) {
        action->step(dt);
        if (action->isDone()) {
            return steps;
        }
    }
    return -1;
}

TEST(ActionInterval, FirstStepDropsItsTimeThenRatiosUpToOne) {
    RecordingInterval action(1.0f);
    action.startWithTarget(nullptr);
    // The first step records 0 and drops its 0.4, so elapsed reaches 0.4, 0.8, then 1.2, which is
    // capped at 1.0 on the fourth step.
    EXPECT_EQ(stepUntilDone(&action, 0.4f, 10), 4);
    ASSERT_EQ(action.times.size(), 4u);
    EXPECT_EQ(action.times[0], 0.0f);
    EXPECT_FLOAT_EQ(action.times[1], 0.4f);
    EXPECT_FLOAT_EQ(action.times[2], 0.8f);
    EXPECT_EQ(action.times[3], 1.0f);
}

TEST(ActionInterval, DurationsWithoutLengthAreStoredAsEpsilon) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative zero, negative and NaN durations are all stored as FLT_EPSILON, while any
    // positive value, even 1e-9, is kept as given.
    const struct {
        float given;
        float stored;
    } cases[] = {{0.0f, FLT_EPSILON}, {-0.0f, FLT_EPSILON}, {-1.0f, FLT_EPSILON},
                 {nan, FLT_EPSILON},  {2.5f, 2.5f},         {1e-9f, 1e-9f}};
    for (const auto& c : cases) {
        RecordingInterval action(c.given);
        EXPECT_EQ(action.getDuration(), c.stored) << "given " << c.given;
    }
}

TEST(ActionInterval, ZeroDurationShowsStartThenEndInTwoSteps) {
    for (float duration : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        RecordingInterval action(duration);
        action.startWithTarget(nullptr);
        // With an epsilon duration, the first step reports the start and the second already passes
        // the end, whatever dt is.
        EXPECT_EQ(stepUntilDone(&action, 1.0f / 60, 10), 2) << "duration " << duration;
        EXPECT_EQ(action.times, (std::vector<float>{0.0f, 1.0f})) << "duration " << duration;
    }
}

TEST(ActionInterval, RatioThatIsNotANumberCountsAsTheEnd) {
    RecordingInterval action(1.0f);
    // An infinite dt over an infinite duration gives the ratio inf/inf, which is NaN, and it must
    // be delivered as 1.
    action.setDuration(std::numeric_limits<float>::infinity());
    action.startWithTarget(nullptr);
    action.step(0.0f);
    action.step(std::numeric_limits<float>::infinity());
    EXPECT_EQ(action.times, (std::vector<float>{0.0f, 1.0f}));
}

TEST(ActionInterval, DurationSetToZeroStillDividesSafely) {
    RecordingInterval action(1.0f);
    // Even a zero set after construction gives the start, then the end, then done, without a bad
    // division.
    action.setDuration(0.0f);
    action.startWithTarget(nullptr);
    action.step(0.5f);
    action.step(0.5f);
    EXPECT_EQ(action.times, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_TRUE(action.isDone());
}

TEST(ActionInterval, StartingAgainRunsFromTheBeginning) {
    RecordingInterval action(1.0f);
    action.startWithTarget(nullptr);
    stepUntilDone(&action, 0.6f, 10);
    action.stop();
    // Clearing the times lets the second run be checked on its own.
    action.times.clear();

    action.startWithTarget(nullptr);
    EXPECT_FALSE(action.isDone());
    EXPECT_EQ(action.getElapsed(), 0.0f);
    // After the restart the first step again drops its dt, so 0.25 is the whole elapsed time.
    action.step(0.6f);
    action.step(0.25f);
    EXPECT_EQ(action.times, (std::vector<float>{0.0f, 0.25f}));
}

TEST(ActionInstant, DeliversTheEndOnceAndIsDoneAtOnce) {
    RecordingInstant action;
    // An instant action counts as done before it starts and delivers 1 exactly once, whatever dt
    // is.
    EXPECT_TRUE(action.isDone());
    EXPECT_EQ(action.getDuration(), 0.0f);
    action.startWithTarget(nullptr);
    action.step(0.7f);
    EXPECT_EQ(action.times, (std::vector<float>{1.0f}));
    EXPECT_TRUE(action.isDone());
}

TEST(Action, NewActionHasNoTagAndNoTargetAndDescribesItselfWithoutClosingBracket) {
    RecordingInstant action;
    EXPECT_EQ(action.getTag(), -1);
    EXPECT_EQ(action.getTarget(), nullptr);
    EXPECT_EQ(action.getOriginalTarget(), nullptr);
    // -1 is the default tag, and the expected text deliberately has no closing bracket.
    EXPECT_EQ(action.getDescription(), "<Action | Tag = -1");
    action.setTag(7);
    EXPECT_EQ(action.getDescription(), "<Action | Tag = 7");
}

}  // namespace
}  // namespace engine
