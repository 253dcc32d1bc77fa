/*
 * Tests DisplayLink scheduling on the main RunLoop, which runRefreshes drives one refresh at a
 * time while advancing the virtual clock. Cases cover frame intervals, a link invalidated and
 * released from inside its own callback, a link added during a refresh, the refusal of null
 * callbacks and of invalidated links, operations posted from other threads, and stop. Each test
 * invalidates its links, so the shared loop's link count is back to zero for the tests after it.
 */
#include "host/app/DisplayLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "host/app/Clock.h"
#include "host/app/RunLoop.h"

namespace {

class DisplayLinkTest : public ::testing::Test {
protected:
    // The main loop is process-wide, so every test counts refreshes from getRefreshCount at its
    // start rather than from zero.
    host::RunLoop& loop = host::RunLoop::main();
};

TEST_F(DisplayLinkTest, FiresEveryFrameIntervalRefreshes) {
    struct Case {
        int interval;
        long long refreshes;
        std::vector<long long> expectedFires;  // refresh numbers, counted from the add
    };
    // A link with interval n first fires n refreshes after it is added and then every n: interval
    // 2 over 7 refreshes fires at 2, 4 and 6, and never at 7.
    const Case cases[] = {
        {1, 4, {1, 2, 3, 4}},
        {2, 7, {2, 4, 6}},
        {15, 45, {15, 30, 45}},
        {0, 3, {1, 2, 3}},  // below 1 counts as 1
    };
    for (const Case& c : cases) {
        std::vector<long long> fires;
        const long long start = loop.getRefreshCount();
        auto link = host::DisplayLink::create(
            [&](host::DisplayLink&) { fires.push_back(loop.getRefreshCount() - start); });
        link->setFrameInterval(c.interval);
        link->addToRunLoop(loop);
        loop.runRefreshes(c.refreshes);
        link->invalidate();
        EXPECT_EQ(fires, c.expectedFires) << "interval " << c.interval;
    }
    EXPECT_EQ(loop.getDisplayLinkCount(), 0u);
}

TEST_F(DisplayLinkTest, InvalidateInsideItsOwnCallbackEndsCallbacksAfterItReturns) {
    // The callback owns the only reference to its target; it must outlive the running callback.
    struct Target {
        bool* alive;
        ~Target() { *alive = false; }
    };
    bool targetAlive = true;
    int calls = 0;
    bool targetAliveAtReturn = false;
    // Apart from the run loop, holder is the only owner of the link. Resetting it inside the
    // callback must keep the captured Target alive until the callback returns, then free it, and
    // leave watcher expired.
    std::shared_ptr<host::DisplayLink> holder;
    std::weak_ptr<host::DisplayLink> watcher;
    {
        std::shared_ptr<Target> target(new Target{&targetAlive});
        holder = host::DisplayLink::create(
            [target, &calls, &holder, &targetAliveAtReturn](host::DisplayLink& link) {
                ++calls;
                link.invalidate();
                holder.reset();  // the owner lets go from inside, as a frame driver does on purge
                targetAliveAtReturn = *target->alive;
            });
        watcher = holder;
    }
    holder->addToRunLoop(loop);
    loop.runRefreshes(5);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(targetAliveAtReturn);
    EXPECT_FALSE(targetAlive);
    EXPECT_TRUE(watcher.expired());
    EXPECT_EQ(loop.getDisplayLinkCount(), 0u);
}

// The second link is added during refresh 1 with interval 2, so it fires at 3 and 5, counted from
// that refresh, and not at 2.
TEST_F(DisplayLinkTest, LinkAddedInsideACallbackWaitsItsFullInterval) {
    std::vector<long long> secondFires;
    std::shared_ptr<host::DisplayLink> second;
    const long long start = loop.getRefreshCount();
    auto first = host::DisplayLink::create([&](host::DisplayLink& link) {
        link.invalidate();
        second = host::DisplayLink::create(
            [&](host::DisplayLink&) { secondFires.push_back(loop.getRefreshCount() - start); });
        second->setFrameInterval(2);
        second->addToRunLoop(loop);
    });
    first->addToRunLoop(loop);
    loop.runRefreshes(5);
    second->invalidate();
    EXPECT_EQ(secondFires, (std::vector<long long>{3, 5}));
}

TEST_F(DisplayLinkTest, InvalidatedLinkCannotBeScheduledAgain) {
    int calls = 0;
    auto link = host::DisplayLink::create([&](host::DisplayLink&) { ++calls; });
    link->invalidate();
    link->addToRunLoop(loop);
    loop.runRefreshes(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(loop.getDisplayLinkCount(), 0u);
    // create refuses a null callback and returns null.
    EXPECT_EQ(host::DisplayLink::create(nullptr), nullptr);
}

TEST(RunLoop, RefreshesAdvanceTheVirtualClockAndRunQueuedOperations) {
    host::RunLoop& loop = host::RunLoop::main();
    const long long clockBefore = host::Clock::virtualRefreshes();
    int ran = 0;
    // The operation is queued from another thread before join returns, but it runs only inside a
    // refresh, so ran stays 0 until runRefreshes.
    std::thread poster([&] { loop.addOperation([&] { ++ran; }); });
    poster.join();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(loop.runRefreshes(3), 3);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(host::Clock::virtualRefreshes() - clockBefore, 3);
}

TEST(RunLoop, StopFromInsideARefreshEndsTheRun) {
    host::RunLoop& loop = host::RunLoop::main();
    int calls = 0;
    auto link = host::DisplayLink::create([&](host::DisplayLink&) {
        if (++calls == 2) {
            host::RunLoop::main().stop();
        }
    });
    link->addToRunLoop(loop);
    // runRefreshes returns the number of refreshes it ran: a stop during the second ends the run
    // there, so it returns 2 of the 10 asked for.
    EXPECT_EQ(loop.runRefreshes(10), 2);
    link->invalidate();
    EXPECT_EQ(calls, 2);
}

}  // namespace
