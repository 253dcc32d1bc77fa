/*
 * Tests for EaseOut, EaseInOut and the fixture's PlainEase, which bend the time they hand to a
 * recording inner action. loggedTime reads that time back from the inner action's log line. The
 * tests check eased values against worked numbers, the rates of reverses and clones, and that odd
 * rates still hand the inner action times within [0, 1].
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "engine/actions/EaseInOut.h"
#include "engine/actions/EaseOut.h"
#include "engine/actions/TweenFunction.h"
#include "tests/actions/ActionFixture.h"

namespace engine {
namespace {

using test::ActionLog;
using test::PlainEase;
using test::RecordingAction;

using EaseActionTest = test::ActionFixture;

// The time a recording action named "a" logged on one line.
float loggedTime(const std::string& line) {
    // substr(2) drops the "a " prefix, so a line such as "a 0.5" reads as 0.5. The helper suits
    // only actions named with one letter.
    std::istringstream logged(line.substr(2));
    float t = std::numeric_limits<float>::quiet_NaN();
    logged >> t;
    return t;
}

TEST_F(EaseActionTest, CurvesBendTheTimeAndTheInnerActionIsNeverStepped) {
    enum Kind { PLAIN, OUT, IN_OUT };
    const struct {
        Kind kind;
        float rate;
        float t;
        float passed;
    } cases[] = {
        {OUT, 2, 0.25f, 0.5f},       {OUT, 2, 0.0f, 0.0f},        {OUT, 2, 1.0f, 1.0f},
        {OUT, 4, 0.0625f, 0.5f},     {IN_OUT, 3, 0.25f, 0.0625f}, {IN_OUT, 3, 0.5f, 0.5f},
        {IN_OUT, 3, 0.75f, 0.9375f}, {IN_OUT, 3, 1.0f, 1.0f},     {IN_OUT, 2, 0.1f, 0.02f},
        {PLAIN, 0, 0.3f, 0.3f},
    };
    for (const auto& c : cases) {
        RecordingAction* inner = RecordingAction::create("a", &log, 1);
        ActionEase* ease = c.kind == OUT ? static_cast<ActionEase*>(EaseOut::create(inner, c.rate))
                           : c.kind == IN_OUT
                               ? static_cast<ActionEase*>(EaseInOut::create(inner, c.rate))
                               : PlainEase::create(inner);
        ASSERT_NE(ease, nullptr);
        EXPECT_EQ(ease->getInnerAction(), inner);
        EXPECT_FLOAT_EQ(ease->getDuration(), 1.0f);
        ease->startWithTarget(node);
        // The first step of 0 starts the timer. The log is then cleared, so the step of c.t, on a
        // 1 s action, leaves exactly one line.
        ease->step(0.0f);
        log.clear();
        ease->step(c.t);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NEAR(loggedTime(log[0]), c.passed, 1e-5f)
            << "kind " << c.kind << " rate " << c.rate << " at " << c.t;
        // The ease calls the inner action's update and never its step, so the inner elapsed time
        // stays 0.
        EXPECT_EQ(inner->getElapsed(), 0.0f);
        ease->stop();
        // Stopping the ease also stops the inner action.
        EXPECT_EQ(take().back(), "a stop");
    }
    // The free tween functions give the same values as the actions.
    EXPECT_FLOAT_EQ(tweenEaseOut(0.25f, 2), 0.5f);
    EXPECT_FLOAT_EQ(tweenEaseInOut(0.25f, 3), 0.0625f);
}

TEST_F(EaseActionTest, ReverseOfEaseOutInvertsTheRateAndEaseInOutKeepsIt) {
    EaseOut* out = EaseOut::create(RecordingAction::create("a", &log, 2), 2);
    EaseOut* outBack = out->reverse();
    ASSERT_NE(outBack, nullptr);
    // EaseOut's reverse uses the reciprocal rate, 1/2, and wraps the reversed inner action, which
    // logs as "-a".
    EXPECT_FLOAT_EQ(outBack->getRate(), 0.5f);
    EXPECT_FLOAT_EQ(outBack->getDuration(), 2.0f);
    outBack->startWithTarget(node);
    EXPECT_EQ(take(), (ActionLog{"-a start"}));

    EaseInOut* inOut = EaseInOut::create(RecordingAction::create("b", &log, 1), 3);
    EaseInOut* inOutBack = inOut->reverse();
    EXPECT_FLOAT_EQ(inOutBack->getRate(), 3.0f);
    EaseInOut* inOutCopy = inOut->clone();
    EXPECT_FLOAT_EQ(inOutCopy->getRate(), 3.0f);
    inOutBack->startWithTarget(node);
    inOutCopy->startWithTarget(node);
    // EaseInOut's reverse and clone keep rate 3, and they wrap "-b" and "b'" respectively.
    EXPECT_EQ(take(), (ActionLog{"-b start", "b' start"}));

    PlainEase* plain = PlainEase::create(RecordingAction::create("c", &log, 1));
    EXPECT_EQ(plain->clone(), nullptr);
    EXPECT_EQ(plain->reverse(), nullptr);
}

TEST_F(EaseActionTest, OddRatesNeverHandTheInnerActionATimeOutsideZeroToOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rates of zero, negative, NaN and infinity, for both curves.
    for (float rate : {0.0f, -2.0f, nan, std::numeric_limits<float>::infinity()}) {
        for (bool inOut : {false, true}) {
            RecordingAction* inner = RecordingAction::create("a", &log, 1);
            ActionEase* ease = inOut ? static_cast<ActionEase*>(EaseInOut::create(inner, rate))
                                     : static_cast<ActionEase*>(EaseOut::create(inner, rate));
            ease->startWithTarget(node);
            for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
                ease->update(t);
            }
            for (const std::string& line : take()) {
                // The start line carries no time, so it is skipped.
                if (line == "a start") {
                    continue;
                }
                const float passed = loggedTime(line);
                EXPECT_GE(passed, 0.0f) << line << " rate " << rate;
                EXPECT_LE(passed, 1.0f) << line << " rate " << rate;
            }
            // Even a rate of 0 must still give a non-null reverse.
            EaseOut* back = EaseOut::create(inner, rate)->reverse();
            ASSERT_NE(back, nullptr);
        }
    }
}

}  // namespace
}  // namespace engine
