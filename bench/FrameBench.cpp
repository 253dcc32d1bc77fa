// The cost of one empty frame through the Director's main loop, headless, and the heap
// allocations it makes in the steady state (there should be none).
#include <benchmark/benchmark.h>

#include "bench/support/BenchApplication.h"
#include "bench/support/HeadlessScreen.h"
#include "bench/support/HeapCounter.h"
#include "bench/support/NullGLView.h"
#include "engine/core/Director.h"
#include "engine/platform/ios/GLView.h"
#include "host/app/Clock.h"
#include "host/gl/Window.h"

namespace {

bench::BenchApplication s_application;

void runFrames(benchmark::State& state) {
    engine::Director* director = engine::Director::getInstance();
    director->startAnimation();
    // Warm up, so that first-use allocations are out of the way.
    for (int i = 0; i < 10; ++i) {
        host::Clock::advanceRefreshes(1);
        director->mainLoop();
    }
    long long before = bench::heapAllocations();
    long long frames = 0;
    for (auto _ : state) {
        host::Clock::advanceRefreshes(1);
        director->mainLoop();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::heapAllocations() - before) / static_cast<double>(frames);
    director->end();
    director->mainLoop();
}

void BM_EmptyFrameEngineOnly(benchmark::State& state) {
    host::Clock::setVirtual(true);
    auto* view = new bench::NullGLView();
    engine::Director::getInstance()->setGLView(view);
    view->release();
    runFrames(state);
}
BENCHMARK(BM_EmptyFrameEngineOnly);

void BM_EmptyFrameWithPresent(benchmark::State& state) {
    host::Clock::setVirtual(true);
    std::unique_ptr<host::Window> window = bench::openHeadlessScreen(640, 960);
    runFrames(state);
}
BENCHMARK(BM_EmptyFrameWithPresent);

}  // namespace

BENCHMARK_MAIN();
