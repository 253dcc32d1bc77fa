// Tile actions on a 64 × 64 grid (4096 tiles) over a 640 × 960 window. Each iteration measures,
// side by side, so that a shared and noisy machine shifts them alike, kUpdates calls of:
// - TurnOffTiles::update at times spread over the effect, against a plain loop copying the same
//   12 floats a tile (goal: ratio_turn_off at most 3);
// - FadeOutTRTiles::update likewise, against a plain loop doing one powf (on the argument the
//   fade computes for the tile at the same time) and that copy a tile (goal: ratio_fade_out at
//   most 2);
// and one frame of each grid node drawn through its active grid. Reported: time per update,
// both ratios, the draw calls of a grid whose content draws nothing (the blit alone: 1 whatever
// the tile count), and the heap allocations of the updates and the frames (all must be 0).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/BenchApplication.h"
#include "bench/support/HeadlessScreen.h"
#include "bench/support/HeapCounter.h"
#include "engine/actions/FadeOutTRTiles.h"
#include "engine/actions/TurnOffTiles.h"
#include "engine/core/Director.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/NodeGrid.h"
#include "host/app/Clock.h"
#include "host/gl/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGridSide = 64;
constexpr int kTiles = kGridSide * kGridSide;
constexpr int kUpdates = 16;

bench::BenchApplication s_application;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_TileActionsAgainstPlainLoops(benchmark::State& state) {
    host::Clock::setVirtual(true);
    std::unique_ptr<host::Window> window = bench::openHeadlessScreen(640, 960);
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();

    const engine::Size gridSize(kGridSide, kGridSide);
    engine::NodeGrid* turnOffNode = engine::NodeGrid::create();
    engine::NodeGrid* fadeNode = engine::NodeGrid::create();
    turnOffNode->retain();
    fadeNode->retain();
    engine::TurnOffTiles* turnOff = engine::TurnOffTiles::create(1, gridSize);
    engine::FadeOutTRTiles* fade = engine::FadeOutTRTiles::create(1, gridSize);
    turnOff->retain();
    fade->retain();
    turnOff->startWithTarget(turnOffNode);
    fade->startWithTarget(fadeNode);
    if (turnOffNode->getGrid() == nullptr || fadeNode->getGrid() == nullptr) {
        state.SkipWithError("the grids could not be made");
        return;
    }

    // The baselines' tiles.
    std::vector<float> original(static_cast<std::size_t>(kTiles) * 12, 1.0f);
    std::vector<float> vertices(original.size());

    // The first frames grow the render queues.
    for (int i = 0; i < 2; ++i) {
        turnOffNode->visit(renderer, engine::Mat4::IDENTITY, 0);
        fadeNode->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->render();
    }

    double turnOffSeconds = 0;
    double copySeconds = 0;
    double fadeSeconds = 0;
    double powSeconds = 0;
    long long updateAllocations = 0;
    long long drawAllocations = 0;
    unsigned int blitBatches = 0;
    long long tick = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int u = 0; u < kUpdates; ++u) {
            for (int i = 0; i < kTiles; ++i) {
                std::memcpy(&vertices[static_cast<std::size_t>(i) * 12],
                            &original[static_cast<std::size_t>(i) * 12], 12 * sizeof(float));
            }
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
        }
        auto middle = Clock::now();
        long long before = bench::heapAllocations();
        for (int u = 0; u < kUpdates; ++u) {
            turnOff->update(static_cast<float>(tick++ % 100) / 100.0f);
        }
        auto end = Clock::now();
        updateAllocations += bench::heapAllocations() - before;
        copySeconds += seconds(start, middle);
        turnOffSeconds += seconds(middle, end);

        // The same times as the fade's below, each tile's powf on the same argument.
        long long baselineTick = tick;
        start = Clock::now();
        for (int u = 0; u < kUpdates; ++u) {
            const float t = static_cast<float>(baselineTick++ % 100) / 100.0f;
            const float n = t * kGridSide + t * kGridSide;
            float* tile = vertices.data();
            const float* from = original.data();
            for (int x = 0; x < kGridSide; ++x) {
                for (int y = 0; y < kGridSide; ++y, tile += 12, from += 12) {
                    const float d = std::pow(static_cast<float>(x + y) / n, 6.0f);
                    std::memcpy(tile, from, 12 * sizeof(float));
                    tile[0] += d;
                }
            }
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
        }
        middle = Clock::now();
        before = bench::heapAllocations();
        for (int u = 0; u < kUpdates; ++u) {
            fade->update(static_cast<float>(tick++ % 100) / 100.0f);
        }
        end = Clock::now();
        updateAllocations += bench::heapAllocations() - before;
        powSeconds += seconds(start, middle);
        fadeSeconds += seconds(middle, end);

        before = bench::heapAllocations();
        renderer->clearDrawStats();
        turnOffNode->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->render();
        blitBatches = renderer->getDrawnBatches();
        fadeNode->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->render();
        drawAllocations += bench::heapAllocations() - before;
    }
    glFinish();

    const double updates = static_cast<double>(state.iterations()) * kUpdates;
    state.counters["tiles"] = kTiles;
    state.counters["ns_per_turn_off_update"] = updates > 0 ? turnOffSeconds * 1e9 / updates : 0.0;
    state.counters["ns_per_fade_out_update"] = updates > 0 ? fadeSeconds * 1e9 / updates : 0.0;
    state.counters["ratio_turn_off"] = copySeconds > 0 ? turnOffSeconds / copySeconds : 0.0;
    state.counters["ratio_fade_out"] = powSeconds > 0 ? fadeSeconds / powSeconds : 0.0;
    state.counters["blit_draw_calls"] = blitBatches;
    state.counters["allocs_update"] = static_cast<double>(updateAllocations);
    state.counters["allocs_draw"] = static_cast<double>(drawAllocations);
    if (updateAllocations != 0 || drawAllocations != 0) {
        state.SkipWithError("a tile effect allocated on the heap while it ran");
    }
    if (blitBatches != 1) {
        state.SkipWithError("the blit took more than one draw call");
    }

    turnOff->release();
    fade->release();
    turnOffNode->release();
    fadeNode->release();
    bench::closeDirector();
}
BENCHMARK(BM_TileActionsAgainstPlainLoops);

}  // namespace

BENCHMARK_MAIN();
