#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stress {

/// The line before the stacks of a hung run's threads in its output.
inline constexpr const char* kStacksHeading =
    "sound_stress: the threads of the run when it was killed:";

/// How the run of one seed, in a process of its own, ended.
struct SeedRun {
    std::uint64_t seed = 0;
    /// Exit code 0 with no sanitizer report in the output.
    bool clean = false;
    /// How it ended, in words.
    std::string verdict;
    /// What it wrote to standard output and standard error.
    std::string output;
};

/// Runs this program again, once for each seed, each in a fresh process that inherits the
/// environment (the sanitizers' options among it), at most a number at once. A run still going
/// after the deadline counts as hung and is killed: the deadline only stops a hang, far longer
/// than any run takes, so no verdict rests on how long a run took.
class FreshRuns {
public:
    /// arguments follow "--seed N" on each run's command line.
    FreshRuns(std::vector<std::string> arguments, int jobs, double deadlineSeconds);

    /// Starts a run for each seed next gives (until it answers false), and hands each ended run
    /// to ended, in the order they end; once ended answers false, no further run starts, and
    /// those under way are waited for.
    void run(const std::function<bool(std::uint64_t* seed)>& next,
             const std::function<bool(const SeedRun& ended)>& ended);

    /// The command line that plays the seed again in this process, as a fresh run does.
    std::string replayCommand(std::uint64_t seed) const;

private:
    std::string _program;
    std::vector<std::string> _arguments;
    int _jobs;
    double _deadlineSeconds;
};

}  // namespace stress
