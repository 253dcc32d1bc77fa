// Seeded runs of sound across threads, each in a fresh process (see SoundScenario.h).
//
//   sound_stress --seed N [--steps S]
//       plays seed N in this process: what a fresh run does, and how to replay one
//   sound_stress [OPTIONS] SEED...
//       plays each seed in a fresh process; a SEED is a number, a range A-B, or @FILE naming a
//       file of seeds, one a line, with # beginning a comment
//   sound_stress [OPTIONS] --for SECONDS [--from N]
//       plays seeds N, N+1, ... (N is 1 unless given) until SECONDS have passed, and stops at the
//       first that fails
//   sound_stress --plans [--steps S] SEED...
//       says what each seed's draw picks for the exit, without playing it (to choose seeds)
//
// OPTIONS: --steps S, the main thread's steps before the exit may come (200); --jobs J, runs at
// once (2); --deadline SECONDS, after which a run still going counts as hung (600).
// Exit code 0 when every run was clean, 1 when one was not (each reported with the command that
// replays it), 2 for a usage error.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/audio/stress/FreshRuns.h"
#include "tests/audio/stress/SoundScenario.h"

namespace {

constexpr int kUsage = 2;

struct Options {
    bool replay = false;
    bool plans = false;
    std::uint64_t seed = 0;
    int steps = 200;
    int jobs = 2;
    double deadlineSeconds = 600.0;
    double forSeconds = 0.0;
    std::uint64_t from = 1;
    std::vector<std::uint64_t> seeds;
};

[[noreturn]] void usage(const std::string& problem) {
    std::fprintf(stderr,
                 "sound_stress: %s\n"
                 "usage: sound_stress --seed N [--steps S]\n"
                 "       sound_stress [--steps S] [--jobs J] [--deadline SECONDS] SEED...\n"
                 "       sound_stress [--steps S] [--jobs J] [--deadline SECONDS] --for SECONDS "
                 "[--from N]\n"
                 "       sound_stress --plans [--steps S] SEED...\n"
                 "A SEED is a number, a range A-B, or @FILE (one seed a line, # comments).\n",
                 problem.c_str());
    std::exit(kUsage);
}

std::uint64_t number(const std::string& text) {
    std::size_t used = 0;
    unsigned long long value = 0;
    try {
        value = std::stoull(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size()) {
        usage("not a number: \"" + text + "\"");
    }
    return value;
}

void addSeeds(const std::string& text, std::vector<std::uint64_t>* seeds) {
    if (!text.empty() && text[0] == '@') {
        std::ifstream file(text.substr(1));
        if (!file) {
            usage("cannot read " + text.substr(1));
        }
        for (std::string line; std::getline(file, line);) {
            line = line.substr(0, line.find('#'));
            const std::size_t first = line.find_first_not_of(" \t");
            if (first != std::string::npos) {
                addSeeds(line.substr(first, line.find_last_not_of(" \t") - first + 1), seeds);
            }
        }
        return;
    }
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
        seeds->push_back(number(text));
        return;
    }
    const std::uint64_t last = number(text.substr(dash + 1));
    for (std::uint64_t seed = number(text.substr(0, dash)); seed <= last; ++seed) {
        seeds->push_back(seed);
    }
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage(argument + " needs a value");
            }
            return argv[++i];
        };
        if (argument == "--seed") {
            options.replay = true;
            options.seed = number(value());
        } else if (argument == "--plans") {
            options.plans = true;
        } else if (argument == "--steps") {
            options.steps = static_cast<int>(number(value()));
        } else if (argument == "--jobs") {
            options.jobs = static_cast<int>(number(value()));
        } else if (argument == "--deadline") {
            options.deadlineSeconds = static_cast<double>(number(value()));
        } else if (argument == "--for") {
            options.forSeconds = static_cast<double>(number(value()));
        } else if (argument == "--from") {
            options.from = number(value());
        } else if (argument.rfind("--", 0) == 0) {
            usage("unknown option " + argument);
        } else {
            addSeeds(argument, &options.seeds);
        }
    }
    if (options.steps < 4) {
        usage("--steps must be 4 or more");
    }
    if (!options.replay && options.seeds.empty() && options.forSeconds <= 0.0) {
        usage("no seeds to run");
    }
    return options;
}

/// The part of a failed run's output that tells what happened: from the first report on, or its
/// last lines.
std::string excerpt(const std::string& output) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    std::size_t first = lines.size() > 40 ? lines.size() - 40 : 0;
    std::size_t count = 40;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const char* mark :
             {"==ERROR", "WARNING: ThreadSanitizer", "runtime error:", "broke a promise",
              "Assertion", "terminate called", stress::kStacksHeading}) {
            if (lines[i].find(mark) != std::string::npos && count == 40) {
                first = i;
                count = 200;
            }
        }
    }
    std::string text;
    for (std::size_t i = first; i < lines.size() && i < first + count; ++i) {
        text += "    " + lines[i] + "\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (options.replay) {
        return stress::playSoundScenario(options.seed, options.steps);
    }
    if (options.plans) {
        for (const std::uint64_t seed : options.seeds) {
            std::printf("seed %llu: %s\n", static_cast<unsigned long long>(seed),
                        stress::describeSoundScenario(seed, options.steps).c_str());
        }
        return 0;
    }
    stress::FreshRuns runs({"--steps", std::to_string(options.steps)}, options.jobs,
                           options.deadlineSeconds);
    const auto began = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    std::size_t given = 0;
    std::uint64_t nextSeed = options.from;
    int ran = 0;
    std::vector<std::uint64_t> failed;
    runs.run(
        [&](std::uint64_t* seed) {
            if (options.forSeconds > 0.0) {
                if (elapsed() >= options.forSeconds) {
                    return false;
                }
                *seed = nextSeed++;
                return true;
            }
            if (given == options.seeds.size()) {
                return false;
            }
            *seed = options.seeds[given++];
            return true;
        },
        [&](const stress::SeedRun& run) {
            ++ran;
            const std::string plan = stress::describeSoundScenario(run.seed, options.steps);
            if (run.clean) {
                std::printf("seed %llu: clean (%s)\n", static_cast<unsigned long long>(run.seed),
                            plan.c_str());
            } else {
                failed.push_back(run.seed);
                std::printf(
                    "seed %llu: FAILED, %s, after %.0f s and %d runs (%s)\n  replay: %s\n%s",
                    static_cast<unsigned long long>(run.seed), run.verdict.c_str(), elapsed(), ran,
                    plan.c_str(), runs.replayCommand(run.seed).c_str(),
                    excerpt(run.output).c_str());
            }
            std::fflush(stdout);
            // A run for a while stops at the first failure; a list of seeds runs them all.
            return run.clean || options.forSeconds <= 0.0;
        });
    std::printf("sound_stress: %d runs in %.0f s, %zu failed", ran, elapsed(), failed.size());
    for (std::size_t i = 0; i < failed.size(); ++i) {
        std::printf("%s%llu", i == 0 ? ": seeds " : ", ",
                    static_cast<unsigned long long>(failed[i]));
    }
    std::printf("\n");
    return failed.empty() ? 0 : 1;
}
