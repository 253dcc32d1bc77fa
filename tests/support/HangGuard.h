#pragma once

#include <functional>
#include <string>

/// Runs the scenario on a thread of its own and returns once it has ended. A scenario still
/// running when the hang guard (kHangGuardSeconds) runs out fails the current test and ends the
/// test program at once: its threads are stuck, often holding locks that whatever came next
/// would need, so nothing after it could run. A scenario that may hang is therefore a test of
/// its own, which ctest runs as a program of its own.
void runUnderHangGuard(const std::function<void()>& scenario);

/// What a fresh run of the test program did: its wait status and what it wrote to standard
/// output and standard error.
struct FreshRun {
    int status = -1;
    std::string output;
};

/// The scenario that runInFreshProgram started this run of the test program for; empty in a run
/// started otherwise.
std::string freshRunScenario();

/// Starts this test program again as a process of its own that runs only the current test, with
/// freshRunScenario() answering scenario there, and waits for it to end. The current test, seeing
/// the scenario, plays it alone and ends the process itself (a scenario about exit, say). A run
/// still going when the hang guard runs out is killed and fails the current test.
FreshRun runInFreshProgram(const std::string& scenario);
