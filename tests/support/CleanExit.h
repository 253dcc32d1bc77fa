#pragma once

#include <functional>
#include <string>
#include <vector>

/// A way for the test program to be left while threads still run: play starts what runs, and
/// the process then exits (std::exit(0)) as a game that quits does. Each is played in that many
/// fresh runs of the test program.
struct ExitScenario {
    std::string name;
    int runs;
    std::function<void()> play;
};

/// In a fresh run of the test program started here for one of the scenarios, plays it and exits.
/// Otherwise plays each scenario in its fresh runs, one after another, and expects each to exit
/// with code 0: a sanitizer's report there (ASan, LeakSanitizer, ThreadSanitizer, UBSan) ends the
/// run with another code, a crash with a signal, and one that hangs is killed by the hang guard.
void expectCleanExits(const std::vector<ExitScenario>& scenarios);

/// Ends an operation queue from one of its own operations, which leaves the queue's thread to
/// finish on its own, and has that thread do the work; returns once the work has begun.
void workOnAThreadLeftRunning(std::function<void()> work);
