// Resolving a name the file utilities have resolved before costs about one hash-map find and a
// string copy: the cache answers, and no file-system call is made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/ScratchFolder.h"
#include "engine/io/FileUtils.h"
#include "host/storage/Bundle.h"

namespace {

constexpr int kNames = 256;

std::string nameFor(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Images/sprite_%04d.png", i);
    return name;
}

// A bundle in a temporary folder, with one file per name.
std::string makeBundle() {
    const std::string root = bench::freshScratchFolder("bundle");
    if (root.empty()) {
        return root;
    }
    std::filesystem::create_directories(root + "/Images");
    for (int i = 0; i < kNames; ++i) {
        if (FILE* f = std::fopen((root + "/" + nameFor(i)).c_str(), "wb")) {
            std::fclose(f);
        }
    }
    // The file utilities take their bundle folder when they are made.
    host::Bundle::setResourceRoot(root);
    return root;
}

// Each iteration times one pass over all names through a plain map (the baseline) and one through
// the file utilities' cache, side by side, and reports the ratio of the two.
void BM_ResolveCachedNameAgainstMap(benchmark::State& state) {
    std::string root = makeBundle();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::unordered_map<std::string, std::string> map;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) {
        names.push_back(nameFor(i));
        map.emplace(names.back(), files->resolveFullPath(names.back()));
    }
    // Every answer must now come from the cache: the files go.
    std::filesystem::remove_all(root);

    using Clock = std::chrono::steady_clock;
    Clock::duration baseline{};
    Clock::duration cached{};
    bool allFound = true;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (const std::string& name : names) {
            std::string found = map.find(name)->second;
            benchmark::DoNotOptimize(found);
        }
        Clock::time_point middle = Clock::now();
        for (const std::string& name : names) {
            std::string path = files->resolveFullPath(name);
            allFound = allFound && !path.empty();
            benchmark::DoNotOptimize(path);
        }
        Clock::time_point end = Clock::now();
        baseline += middle - start;
        cached += end - middle;
    }
    if (!allFound) {
        state.SkipWithError("a cached name was looked up on disk again");
    }
    state.counters["ratio"] = static_cast<double>(cached.count()) /
                              static_cast<double>(baseline.count() > 0 ? baseline.count() : 1);
    engine::FileUtils::destroyInstance();
}
BENCHMARK(BM_ResolveCachedNameAgainstMap);

}  // namespace

BENCHMARK_MAIN();
