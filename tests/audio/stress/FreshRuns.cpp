/*
 * Runs the program itself again once per seed, up to the job count at a time, each child writing
 * stdout and stderr to its own temporary file. The run loop polls for ended children without
 * blocking, and a run past the deadline has its thread stacks appended to its output and is
 * killed. Each reaped child's output is read and deleted, classed by verdictOf, and handed to the
 * caller's ended callback as a SeedRun. The same program, seed and arguments make up
 * replayCommand, so one run can be repeated by hand.
 */
#include "tests/audio/stress/FreshRuns.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "tests/audio/stress/SoundScenario.h"

// Passed to posix_spawn so each child inherits this process's environment, including any sanitizer
// and audio driver options.
extern char** environ;

namespace stress {

namespace {

using Clock = std::chrono::steady_clock;

/// A run under way.
struct Running {
    // Stays -1 until posix_spawn fills it in.
    pid_t pid = -1;
    std::uint64_t seed = 0;
    std::string outputPath;
    Clock::time_point started;
    // Set by the hang guard, so verdictOf reports a hang rather than the SIGKILL that ended the
    // run.
    bool killed = false;
};

/// Lines a sanitizer begins its report with; some reports end the process with code 0.
bool hasSanitizerReport(const std::string& output) {
    for (const char* mark :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
          "ERROR: ThreadSanitizer", "runtime error:"}) {
        if (output.find(mark) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The checks run in a fixed order: a killed run is a hang whatever its status, a signal comes
// next, and kBrokenPromise is named before any sanitizer report. Example: exit code 0 with "ERROR:
// AddressSanitizer" in the output gives "a sanitizer's report (exit code 0)" with clean false;
// clean is true only for code 0 and no report.
std::string verdictOf(int status, const Running& running, double deadlineSeconds,
                      const std::string& output, bool* clean) {
    *clean = false;
    if (running.killed) {
        // A sanitizer's report made while the process exits may hang on the way.
        return std::string(hasSanitizerReport(output) ? "a sanitizer's report, then " : "") +
               "hung: still running after " + std::to_string(static_cast<int>(deadlineSeconds)) +
               " s (or the machine is far too busy), and killed";
    }
    if (WIFSIGNALED(status)) {
        return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    const int code = WEXITSTATUS(status);
    if (code == kBrokenPromise) {
        return "a broken promise (exit code " + std::to_string(code) + ")";
    }
    if (hasSanitizerReport(output)) {
        return "a sanitizer's report (exit code " + std::to_string(code) + ")";
    }
    if (code != 0) {
        return "exit code " + std::to_string(code);
    }
    *clean = true;
    return "clean";
}

// A file that cannot be opened yields empty text.
std::string readAndRemove(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return text;
}

}  // namespace

// The program path comes from /proc/self/exe, so children run this same binary; a job count below
// 1, such as 0, becomes 1.
FreshRuns::FreshRuns(std::vector<std::string> arguments, int jobs, double deadlineSeconds)
    : _program(std::filesystem::read_symlink("/proc/self/exe").string()),
      _arguments(std::move(arguments)),
      _jobs(jobs < 1 ? 1 : jobs),
      _deadlineSeconds(deadlineSeconds) {}

// Only variables that are set appear, each single-quoted. Example: with only ASAN_OPTIONS set and
// seed 42, the result is ASAN_OPTIONS='…' followed by the program, "--seed 42" and the stored
// arguments.
std::string FreshRuns::replayCommand(std::uint64_t seed) const {
    std::string command;
    for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS",
                                 "ALSOFT_DRIVERS", "SDL_AUDIODRIVER"}) {
        if (const char* value = std::getenv(variable)) {
            command += std::string(variable) + "='" + value + "' ";
        }
    }
    command += _program + " --seed " + std::to_string(seed);
    for (const std::string& argument : _arguments) {
        command += " " + argument;
    }
    return command;
}

void FreshRuns::run(const std::function<bool(std::uint64_t* seed)>& next,
                    const std::function<bool(const SeedRun& ended)>& ended) {
    std::vector<Running> running;
    bool starting = true;
    for (;;) {
        std::uint64_t seed = 0;
        // Tops the pool up to the job count each pass; once ended has refused a result, no new run
        // starts.
        while (starting && static_cast<int>(running.size()) < _jobs && next(&seed)) {
            Running started;
            started.seed = seed;
            started.outputPath =
                (std::filesystem::temp_directory_path() / "sound-stress-XXXXXX").string();
            // mkstemp rewrites the XXXXXX in place in the string's buffer, so outputPath then
            // names the created file.
            const int output = mkstemp(started.outputPath.data());
            if (output < 0) {
                std::perror("sound_stress: no file for a run's output");
                std::exit(2);
            }
            // Same argument order as replayCommand, so a replayed run matches the child.
            std::vector<std::string> arguments{_program, "--seed", std::to_string(seed)};
            arguments.insert(arguments.end(), _arguments.begin(), _arguments.end());
            std::vector<char*> pointers;
            for (std::string& argument : arguments) {
                pointers.push_back(argument.data());
            }
            pointers.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
            const int spawned = posix_spawn(&started.pid, _program.c_str(), &actions, nullptr,
                                            pointers.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            // The child has its own duplicates on stdout and stderr; the parent's descriptor is no
            // longer needed.
            close(output);
            if (spawned != 0) {
                std::fprintf(stderr, "sound_stress: cannot start %s: %s\n", _program.c_str(),
                             std::strerror(spawned));
                std::exit(2);
            }
            started.started = Clock::now();
            running.push_back(std::move(started));
        }
        if (running.empty()) {
            return;
        }
        int status = 0;
        // WNOHANG lets the loop go on checking deadlines while no child has ended.
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) {
            // The hang guard: a run past the deadline has its threads' stacks written to its
            // output (where a debugger is at hand), is killed, and ends as one killed.
            for (Running& run : running) {
                const std::chrono::duration<double> age = Clock::now() - run.started;
                // The killed flag keeps each hung run from being dumped and killed twice; it stays
                // in the pool until waitpid reaps it.
                if (!run.killed && age.count() > _deadlineSeconds) {
                    const std::string stacks = "echo '" + std::string(kStacksHeading) +
                                               "'; gdb -p " + std::to_string(run.pid) +
                                               " -batch -ex 'thread apply all bt 30'";
                    const std::string command =
                        "(" + stacks + ") >>'" + run.outputPath + "' 2>&1 </dev/null";
                    if (std::system(command.c_str()) == -1) {
                        std::perror("sound_stress: no shell to write a hung run's stacks");
                    }
                    kill(run.pid, SIGKILL);
                    run.killed = true;
                }
            }
            // Polls every 20 ms while no child has ended.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        for (auto at = running.begin(); at != running.end(); ++at) {
            if (at->pid != pid) {
                continue;
            }
            SeedRun result;
            result.seed = at->seed;
            result.output = readAndRemove(at->outputPath);
            result.verdict = verdictOf(status, *at, _deadlineSeconds, result.output, &result.clean);
            running.erase(at);
            // A refusal stops new starts, but the loop keeps reaping the runs still going and
            // returns once the pool is empty.
            if (!ended(result)) {
                starting = false;
            }
            break;
        }
    }
}

}  // namespace stress
