// Asking the texture cache for a file it holds costs about two hash-map finds and a string copy:
// the file utilities answer the full path from their cache, the texture map answers the texture,
// and no file is read and no GL call made (the files are gone before the timing starts).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/ScratchFolder.h"
#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "host/gl/GLContext.h"
#include "host/gl/PixelImage.h"
#include "host/storage/Bundle.h"

namespace {

constexpr int kNames = 256;

std::string nameFor(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Images/sprite_%04d.png", i);
    return name;
}

// A bundle in a temporary folder with one small PNG per name.
std::string makeBundle() {
    const std::string root = bench::freshScratchFolder("bundle");
    if (root.empty()) {
        return root;
    }
    std::filesystem::create_directories(root + "/Images");
    host::PixelImage image;
    image.width = 2;
    image.height = 2;
    image.rgba.assign(16, 255);
    for (int i = 0; i < kNames; ++i) {
        host::writePng(image, root + "/" + nameFor(i));
    }
    // The file utilities take their bundle folder when they are made.
    host::Bundle::setResourceRoot(root);
    return root;
}

// Each iteration times one pass over all names through two plain maps and a copy (the baseline)
// and one through the cache, side by side, and reports the ratio of the two.
void BM_AddCachedImageAgainstTwoMaps(benchmark::State& state) {
    std::unique_ptr<host::GLContext> context =
        host::GLContext::create(host::RenderingAPI::OpenGLES2);
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::string root = makeBundle();
    engine::Director* director = engine::Director::getInstance();
    engine::Configuration::getInstance()->gatherGpuInfo();
    engine::TextureCache* cache = director->getTextureCache();
    engine::FileUtils* files = engine::FileUtils::getInstance();

    std::vector<std::string> names;
    std::unordered_map<std::string, std::string> paths;
    std::unordered_map<std::string, engine::Texture2D*> textures;
    bool allFound = true;
    for (int i = 0; i < kNames; ++i) {
        names.push_back(nameFor(i));
        const std::string fullPath = files->resolveFullPath(names.back());
        paths.emplace(names.back(), fullPath);
        engine::Texture2D* texture = cache->addImage(names.back());
        allFound = allFound && texture != nullptr;
        textures.emplace(fullPath, texture);
    }
    // Every answer must now come from the caches: the files go.
    std::filesystem::remove_all(root);

    using Clock = std::chrono::steady_clock;
    Clock::duration baseline{};
    Clock::duration cached{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (const std::string& name : names) {
            std::string fullPath = paths.find(name)->second;
            engine::Texture2D* texture = textures.find(fullPath)->second;
            benchmark::DoNotOptimize(texture);
        }
        Clock::time_point middle = Clock::now();
        for (const std::string& name : names) {
            engine::Texture2D* texture = cache->addImage(name);
            allFound = allFound && texture != nullptr;
            benchmark::DoNotOptimize(texture);
        }
        Clock::time_point end = Clock::now();
        baseline += middle - start;
        cached += end - middle;
    }
    if (!allFound) {
        state.SkipWithError("a cached name did not give its texture");
    }
    state.counters["ratio"] = static_cast<double>(cached.count()) /
                              static_cast<double>(baseline.count() > 0 ? baseline.count() : 1);

    director->end();
    director->mainLoop();
    engine::GLProgramStateCache::destroyInstance();
    engine::GLProgramCache::destroyInstance();
}
BENCHMARK(BM_AddCachedImageAgainstTwoMaps);

}  // namespace

BENCHMARK_MAIN();
