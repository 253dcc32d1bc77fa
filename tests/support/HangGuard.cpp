/*
 * Guards tests against hangs and reruns the test program in child processes. runUnderHangGuard
 * waits on a scenario thread through waitUntil. runInFreshProgram spawns the program filtered to
 * the current test, names the scenario in an environment variable that freshRunScenario reads back
 * in the child, and collects the child's wait status and output.
 */
#include "tests/support/HangGuard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/WaitUntil.h"

extern char** environ;

namespace {

constexpr const char* kScenarioVariable = "ENGINE_TEST_FRESH_RUN_SCENARIO";

}  // namespace

void runUnderHangGuard(const std::function<void()>& scenario) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([&scenario, ended] {
        scenario();
        ended->store(true);
    });
    if (!waitUntil([&] { return ended->load(); })) {
        ADD_FAILURE() << "The scenario still runs after " << kHangGuardSeconds
                      << " s: it hangs. The test program ends here.";
        std::fflush(stdout);
        std::fflush(stderr);
        // _Exit ends the process at once, without static destructors or exit handlers that could
        // block on or touch state held by the stuck threads; output is flushed by hand first
        // because _Exit does not flush stdio.
        std::_Exit(EXIT_FAILURE);
    }
    thread.join();
}

std::string freshRunScenario() {
    // An unset variable gives the empty string, which callers read as a run not started for a
    // scenario.
    const char* scenario = std::getenv(kScenarioVariable);
    return scenario ? scenario : "";
}

FreshRun runInFreshProgram(const std::string& scenario) {
    FreshRun run;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The running executable's path comes from the /proc link, so the child is this same program.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // The scenario variable goes first, followed by the rest of this process's environment.
    std::vector<std::string> environment{std::string(kScenarioVariable) + "=" + scenario};
    for (char** variable = environ; *variable; ++variable) {
        environment.emplace_back(*variable);
    }
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment) {
        environmentPointers.push_back(variable.data());
    }
    environmentPointers.push_back(nullptr);
    // These copies provide the writable char pointers that posix_spawn's argument array takes.
    std::string programArgument = program;
    std::string filterArgument = filter;
    char* arguments[] = {programArgument.data(), filterArgument.data(), nullptr};

    std::string outputPath = (std::filesystem::temp_directory_path() / "fresh-run-XXXXXX").string();
    const int output = mkstemp(outputPath.data());
    if (output < 0) {
        ADD_FAILURE() << "no file for the fresh run's output";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error share one temporary file, so the child's messages keep
    // the order in which it wrote them.
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments,
                                    environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // When spawning fails, status stays -1 and the output is whatever the empty file holds.
    if (spawned != 0) {
        ADD_FAILURE() << "the test program cannot be started again";
    } else {
        int status = 0;
        // A child still running when the guard runs out is killed, then reaped with a blocking
        // wait, so no zombie stays behind and its status is normally that of a kill by signal.
        if (!waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; })) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "The fresh run of scenario \"" << scenario << "\" still runs after "
                          << kHangGuardSeconds << " s: it hangs, and was killed.";
        }
        run.status = status;
    }
    // The file is closed before being read back by path, then removed.
    close(output);
    std::ifstream in(outputPath, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(outputPath);
    return run;
}
