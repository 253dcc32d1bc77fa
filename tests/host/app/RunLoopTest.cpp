#include "host/app/RunLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/WaitUntil.h"

namespace {

TEST(RunLoop, OperationsAfterOneThatThrowsRunAtTheNextRefreshAheadOfLaterOnes) {
    host::RunLoop& loop = host::RunLoop::main();
    std::vector<int> calls;
    loop.addOperation([&] { calls.push_back(1); });
    loop.addOperation([&] {
        calls.push_back(2);
        throw std::runtime_error("operation failed");
    });
    loop.addOperation([&] { calls.push_back(3); });
    EXPECT_THROW(loop.runOneRefresh(), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    loop.addOperation([&] { calls.push_back(4); });
    EXPECT_EQ(loop.runRefreshes(2), 2);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4}));
}

TEST(RunLoop, StopFromAnotherThreadEndsTheRunOnce) {
    host::RunLoop& loop = host::RunLoop::main();
    std::thread stopper([&] { loop.stop(); });
    // Refreshes go on one at a time until one finds the request.
    EXPECT_TRUE(waitUntil([&] { return loop.runRefreshes(1) == 0; }));
    stopper.join();
    // The request was used up by the run it ended.
    EXPECT_EQ(loop.runRefreshes(1), 1);
}

}  // namespace
