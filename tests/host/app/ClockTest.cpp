/*
 * Tests host::Clock in virtual mode, where time stands still except when refreshes are added, each
 * worth one sixtieth of a second, and in real mode, where readings must never decrease. The
 * fixture turns the virtual clock on with a count of zero before each test and off after it,
 * because the mode and the count are shared by the whole process.
 */
#include "host/app/Clock.h"

#include <gtest/gtest.h>

namespace {

class VirtualClock : public ::testing::Test {
protected:
    void SetUp() override {
        host::Clock::setVirtual(true);
        host::Clock::setVirtualRefreshes(0);
    }
    void TearDown() override { host::Clock::setVirtual(false); }

    static host::TimeOfDay now() {
        host::TimeOfDay time;
        EXPECT_TRUE(host::Clock::getTimeOfDay(&time));
        return time;
    }
    static long long microsecondsOf(const host::TimeOfDay& time) {
        // Flattening to microseconds lets steps that cross a second boundary be compared as plain
        // numbers.
        return time.seconds * 1000000LL + time.microseconds;
    }
};

TEST_F(VirtualClock, EachRefreshIsOneSixtiethOfASecondWithoutDrift) {
    const host::TimeOfDay start = now();
    long long previous = microsecondsOf(start);
    for (int refresh = 1; refresh <= 600; ++refresh) {
        host::Clock::advanceRefreshes(1);
        const host::TimeOfDay time = now();
        const long long step = microsecondsOf(time) - previous;
        // One sixtieth of a second is 16666.67 µs, so each step comes out as 16666 or 16667, and
        // after 600 steps the total is still exactly 10 s, so the rounding does not pile up.
        EXPECT_TRUE(step == 16666 || step == 16667) << "refresh " << refresh;
        EXPECT_GE(time.microseconds, 0);
        EXPECT_LT(time.microseconds, 1000000);
        previous = microsecondsOf(time);
    }
    // Ten seconds of refreshes are exactly ten seconds.
    const host::TimeOfDay end = now();
    EXPECT_EQ(end.seconds - start.seconds, 10);
    EXPECT_EQ(end.microseconds, start.microseconds);
}

TEST_F(VirtualClock, StandsStillUntilAdvancedAndCanGoBack) {
    const host::TimeOfDay first = now();
    const host::TimeOfDay second = now();
    EXPECT_EQ(microsecondsOf(first), microsecondsOf(second));

    host::Clock::advanceRefreshes(-1);
    const host::TimeOfDay earlier = now();
    // Stepping back from a count of 0 to -1 moves 16667 µs, and the microseconds field stays
    // within 0 to 999999, with the seconds field taking the borrow.
    EXPECT_EQ(microsecondsOf(first) - microsecondsOf(earlier), 16667);
    EXPECT_GE(earlier.microseconds, 0);
    EXPECT_LT(earlier.microseconds, 1000000);
}

// A null output pointer is reported as a failed read.
TEST(Clock, NullOutputIsRefused) {
    EXPECT_FALSE(host::Clock::getTimeOfDay(nullptr));
}

// Compares 1000 successive real readings in microseconds, each one no earlier than the one before.
TEST(Clock, RealTimeNeverGoesBack) {
    host::Clock::setVirtual(false);
    host::TimeOfDay previous;
    ASSERT_TRUE(host::Clock::getTimeOfDay(&previous));
    for (int i = 0; i < 1000; ++i) {
        host::TimeOfDay time;
        ASSERT_TRUE(host::Clock::getTimeOfDay(&time));
        ASSERT_GE(time.seconds * 1000000LL + time.microseconds,
                  previous.seconds * 1000000LL + previous.microseconds);
        previous = time;
    }
}

}  // namespace
