/*
 * Runs exit scenarios in child copies of the test program and checks how each child ends. In the
 * parent run, expectCleanExits starts every run through runInFreshProgram. In a child, where
 * freshRunScenario names a scenario, the same call plays that scenario and then calls std::exit,
 * so static destructors and exit handlers run while the scenario's threads are still alive.
 */
#include "tests/support/CleanExit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>

#include "host/app/OperationQueue.h"
#include "tests/support/HangGuard.h"

void expectCleanExits(const std::vector<ExitScenario>& scenarios) {
    // A non-empty name means this process is a child started for that scenario, so the parent's
    // checking loop below must not run here.
    const std::string played = freshRunScenario();
    if (!played.empty()) {
        for (const ExitScenario& scenario : scenarios) {
            if (scenario.name == played) {
                scenario.play();
                std::exit(0);
            }
        }
        ADD_FAILURE() << "no scenario \"" << played << "\"";
        return;
    }
    for (const ExitScenario& scenario : scenarios) {
        const int runs = scenario.runs;
        int clean = 0;
        std::string firstFailure;
        for (int run = 0; run < runs; ++run) {
            const FreshRun exited = runInFreshProgram(scenario.name);
            if (WIFEXITED(exited.status) && WEXITSTATUS(exited.status) == 0) {
                ++clean;
            } else if (firstFailure.empty()) {
                // Only the first failure's status and output are kept, so the message stays short;
                // with runs 5 and one crash, it reports 1 of 5.
                firstFailure = "status " + std::to_string(exited.status) + ":\n" + exited.output;
            }
        }
        EXPECT_EQ(clean, runs) << scenario.name << ": " << runs - clean << " of " << runs
                               << " runs did not exit cleanly; the first, " << firstFailure;
    }
}

void workOnAThreadLeftRunning(std::function<void()> work) {
    // Static and of trivial destruction: the thread may still set it while the process exits.
    static std::atomic<bool> begun{false};
    auto* queue = new host::OperationQueue();
    queue->addOperation([queue, work = std::move(work)] {
        delete queue;
        begun.store(true);
        work();
    });
    // Returning only once the flag is set means the queue has been deleted and the work has
    // started before the caller goes on to exit.
    while (!begun.load()) {
        std::this_thread::yield();
    }
}
