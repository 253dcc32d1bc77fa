/*
 * Tests logMessage, which prints each formatted line to standard output and, while the console's
 * debugmsg forwarding is on, also queues the line on the Director's Console. The fixture ends any
 * Director before and after each test, so a test that needs a console makes one through
 * getInstance and leaves it to TearDown. Beyond line length and forwarding, the tests log from
 * many threads at once, from a thread while Directors are made and purged, and while the process
 * exits.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Director.h"
#include "tests/support/CleanExit.h"
#include "tests/support/TempBundle.h"

namespace engine {
namespace {

// Each test starts and ends without a Director.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { purgeDirector(); }
    void TearDown() override { purgeDirector(); }

    // Relies on end followed by one mainLoop leaving no Director; the assertion checks exactly
    // that.
    static void purgeDirector() {
        if (Director* director = Director::getExistingInstance()) {
            director->end();
            director->mainLoop();
        }
        // An ASSERT in a helper returns only from the helper, so the calling test goes on after a
        // failure here.
        ASSERT_EQ(Director::getExistingInstance(), nullptr);
    }

    // The console answers "debugmsg on" and "debugmsg off" with nothing, so no connection is
    // needed.
    static void setForwarding(Console* console, bool on) {
        ASSERT_TRUE(console->runCommand(-1, on ? "debugmsg on" : "debugmsg off"));
    }

    TempBundle bundle;
};

// The empty text prints only the newline. Text of 16381 or 20000 characters keeps its first 16380
// and then gets the newline, so the cut never eats the line end.
TEST_F(LogTest, LineIsCutAt16380CharactersThenEndsWithANewline) {
    const struct {
        std::string text;
        std::string printed;
    } cases[] = {
        {"", "\n"},
        {"short", "short\n"},
        {std::string(16380, 'x'), std::string(16380, 'x') + "\n"},
        {std::string(16381, 'x'), std::string(16380, 'x') + "\n"},
        {std::string(20000, 'x'), std::string(16380, 'x') + "\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        // Passed through "%s" so the text is never read as a format string.
        logMessage("%s", c.text.c_str());
        // Streaming the size names the failing case, since the texts themselves are too long to
        // read.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.text.size();
    }
    testing::internal::CaptureStdout();
    logMessage("%s has %d items", "cache", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cache has 3 items\n");
}

TEST_F(LogTest, LoggingMakesNoDirector) {
    testing::internal::CaptureStdout();
    logMessage("no one is listening");
    // Only ends the capture; the printed line is not the point here.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Director::getExistingInstance(), nullptr);
}

TEST_F(LogTest, LinesReachTheConsoleOnlyWhileForwardingIsOn) {
    // Creates the Director, and with it the console; TearDown purges it again.
    Console* console = Director::getInstance()->getConsole();
    ASSERT_NE(console, nullptr);

    testing::internal::CaptureStdout();
    logMessage("before");
    setForwarding(console, true);
    logMessage("during %d", 1);
    setForwarding(console, false);
    logMessage("after");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "before\nduring 1\nafter\n");
    // "before" and "after" still reach stdout, but only the line logged while forwarding was on is
    // queued, with its newline kept.
    EXPECT_EQ(console->getDebugStrings(), std::vector<std::string>{"during 1\n"});
}

TEST_F(LogTest, EightThreadsLoggingAtOnceQueueEveryLineOnce) {
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    Console* console = Director::getInstance()->getConsole();
    ASSERT_NE(console, nullptr);
    setForwarding(console, true);

    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t]() {
            for (int line = 0; line < kLines; ++line) {
                logMessage("thread %d line %d", t, line);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Ends the capture of all 1600 printed lines, which are not checked here.
    testing::internal::GetCapturedStdout();

    std::map<std::string, int> seen;
    for (const std::string& text : console->getDebugStrings()) {
        ++seen[text];
    }
    // 8 × 200 = 1600 distinct lines. Together with every count being 1 below, this shows that no
    // line was lost, duplicated or mixed with another.
    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t) {
        for (int line = 0; line < kLines; ++line) {
            const std::string text =
                "thread " + std::to_string(t) + " line " + std::to_string(line) + "\n";
            EXPECT_EQ(seen[text], 1) << text;
        }
    }
}

TEST_F(LogTest, ALineFromAnotherThreadReachesTheConsoleOnlyWhileTheDirectorHoldsIt) {
    Console* console = Director::getInstance()->getConsole();
    ASSERT_NE(console, nullptr);
    setForwarding(console, true);
    // Kept past the purge, so that what reaches it afterwards can still be looked at.
    console->retain();

    testing::internal::CaptureStdout();
    // Joined at once, so this line is logged while the Director is still alive.
    std::thread([]() { logMessage("while made"); }).join();
    purgeDirector();
    // Logged after the purge, so it must not reach the retained console.
    std::thread([]() { logMessage("after the purge"); }).join();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(console->getDebugStrings(), std::vector<std::string>{"while made\n"});
    // Balances the retain above, so the console is freed now.
    console->release();
}

TEST_F(LogTest, AThreadLoggingWhileDirectorsAreMadeAndPurgedReadsNoFreedConsole) {
    std::atomic<bool> done{false};
    std::atomic<long> lines{0};
    testing::internal::CaptureStdout();
    // Logs without pause until told to stop, so lines keep arriving while each round makes and
    // ends a Director.
    std::thread logger([&]() {
        while (!done.load()) {
            logMessage("from the loader");
            lines.fetch_add(1);
        }
    });
    for (int round = 0; round < 40; ++round) {
        // Each round waits for lines logged while the Director is made, alive and purged.
        const long before = lines.load();
        Director* director = Director::getInstance();
        // At least two more lines must be logged after getInstance returns before the Director is
        // ended.
        while (lines.load() < before + 2) {
            std::this_thread::yield();
        }
        director->end();
        director->mainLoop();
    }
    done.store(true);
    logger.join();
    testing::internal::GetCapturedStdout();
    // The last round's purge leaves no Director behind.
    EXPECT_EQ(Director::getExistingInstance(), nullptr);
}

TEST_F(LogTest, AThreadLoggingWhileTheProcessExitsUsesNothingExitDestroys) {
    // The case turns forwarding on and leaves a thread logging 200 lines still running as the
    // process exits.
    expectCleanExits({{"logging to the console", 4, [] {
                           setForwarding(Director::getInstance()->getConsole(), true);
                           workOnAThreadLeftRunning([] {
                               for (int line = 0; line < 200; ++line) {
                                   logMessage("line %d", line);
                               }
                           });
                       }}});
}

}  // namespace
}  // namespace engine
