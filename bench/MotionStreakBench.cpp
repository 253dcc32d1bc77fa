// Motion streaks with a fade of 8 s (482 points) whose head moves every frame, stepped at 60
// frames per second. Each iteration measures, side by side, so that a shared and noisy machine
// shifts them alike, kUpdates calls of:
// - at cap: MotionStreak::update on a streak held at its 482 points (refilled, untimed, before
//   its points could die), which ages every point and rewrites its alpha;
// - dying: MotionStreak::update in the 60-fps steady state, where each frame the oldest point
//   dies (the other 479 move down over it) and a new one is added;
// - baseline: a plain loop over 482 states, each aged and its two alpha bytes written.
// Reported: the points held, time per update, "ratio" (at cap / baseline, goal at most 2),
// "ratio_dying" (dying / baseline), and the heap allocations of the updates and of queuing and
// drawing the strip (all must be 0).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/BenchApplication.h"
#include "bench/support/BenchTextures.h"
#include "bench/support/HeadlessScreen.h"
#include "bench/support/HeapCounter.h"
#include "engine/core/Director.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/MotionStreak.h"
#include "host/app/Clock.h"
#include "host/gl/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFade = 8.0f;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kUpdates = 64;

bench::BenchApplication s_application;

// A streak made from a texture in memory rather than a file.
class BenchStreak : public engine::MotionStreak {
public:
    static BenchStreak* create(engine::Texture2D* texture) {
        auto* streak = new BenchStreak();
        if (!streak->initWithFade(kFade, -1, 10, engine::Color3B::WHITE, texture)) {
            delete streak;
            return nullptr;
        }
        streak->autorelease();
        return streak;
    }
};

// The head's path: a slow circle, a few points apart from frame to frame.
engine::Vec2 headAt(long long frame) {
    const float angle = static_cast<float>(frame % 3600) * 0.01f;
    return engine::Vec2(320 + 250 * std::cos(angle), 480 + 250 * std::sin(angle));
}

void BM_StreakUpdateAgainstPlainAgeing(benchmark::State& state) {
    host::Clock::setVirtual(true);
    std::unique_ptr<host::Window> window = bench::openHeadlessScreen(640, 960);
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();

    engine::Texture2D* texture = bench::whiteTexture(4);
    texture->retain();
    BenchStreak* streak = BenchStreak::create(texture);
    if (streak == nullptr) {
        state.SkipWithError("the streak could not be made");
        return;
    }
    streak->retain();
    // A streak filled to its cap in frames without time, so that no point has aged yet.
    long long capFrame = 0;
    auto fullStreak = [&] {
        BenchStreak* full = BenchStreak::create(texture);
        full->retain();
        for (unsigned int i = 0; i < full->getMaxPoints(); ++i) {
            full->setPosition(headAt(capFrame++));
            full->update(0.0f);
        }
        return full;
    };
    BenchStreak* capped = fullStreak();

    // Two fade times of frames: the first points have died and been replaced.
    long long frame = 0;
    for (; frame < 2 * 480; ++frame) {
        streak->setPosition(headAt(frame));
        streak->update(kStep);
    }
    // The first draws grow the render queue.
    for (int i = 0; i < 2; ++i) {
        streak->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->render();
    }

    const unsigned int points = streak->getMaxPoints();
    state.counters["max_points"] = points;
    std::vector<float> states(points);
    std::vector<GLubyte> colours(points * 8, 255);
    for (unsigned int i = 0; i < points; ++i) {
        states[i] = static_cast<float>(i + 1) / static_cast<float>(points);
    }
    const float age = kStep / kFade;
    // The head's positions, worked out before the timing starts.
    std::vector<engine::Vec2> heads(3600);
    for (std::size_t i = 0; i < heads.size(); ++i) {
        heads[i] = headAt(static_cast<long long>(i));
    }

    double streakSeconds = 0;
    double cappedSeconds = 0;
    double baselineSeconds = 0;
    unsigned int cappedPoints = 0;
    int cappedBatches = 0;
    long long updateAllocations = 0;
    long long drawAllocations = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int u = 0; u < kUpdates; ++u) {
            for (unsigned int i = 0; i < points; ++i) {
                float s = states[i] - age;
                // A dead state comes back to life, so that the loop never runs out of states.
                if (s <= 0.0f) {
                    s += 1.0f;
                }
                states[i] = s;
                const auto alpha = static_cast<GLubyte>(s * 255.0f);
                colours[i * 8 + 3] = alpha;
                colours[i * 8 + 7] = alpha;
            }
        }
        benchmark::DoNotOptimize(colours.data());
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        long long before = bench::heapAllocations();
        for (int u = 0; u < kUpdates; ++u) {
            streak->setPosition(heads[static_cast<std::size_t>(frame++ % 3600)]);
            streak->update(kStep);
        }
        const auto end = Clock::now();
        updateAllocations += bench::heapAllocations() - before;

        // Five batches age the points by 320 of their 480 frames: none dies.
        if (cappedBatches == 5) {
            capped->release();
            capped = fullStreak();
            cappedBatches = 0;
        }
        ++cappedBatches;
        before = bench::heapAllocations();
        const auto cappedStart = Clock::now();
        for (int u = 0; u < kUpdates; ++u) {
            capped->setPosition(heads[static_cast<std::size_t>(capFrame++ % 3600)]);
            capped->update(kStep);
        }
        const auto cappedEnd = Clock::now();
        updateAllocations += bench::heapAllocations() - before;
        cappedPoints = capped->getPointCount();
        cappedSeconds += std::chrono::duration<double>(cappedEnd - cappedStart).count();

        before = bench::heapAllocations();
        streak->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->render();
        drawAllocations += bench::heapAllocations() - before;

        baselineSeconds += std::chrono::duration<double>(middle - start).count();
        streakSeconds += std::chrono::duration<double>(end - middle).count();
    }
    glFinish();

    const double updates = static_cast<double>(state.iterations()) * kUpdates;
    state.counters["points_at_cap"] = cappedPoints;
    state.counters["points_dying"] = streak->getPointCount();
    state.counters["ns_per_update_at_cap"] = updates > 0 ? cappedSeconds * 1e9 / updates : 0.0;
    state.counters["ns_per_update_dying"] = updates > 0 ? streakSeconds * 1e9 / updates : 0.0;
    state.counters["ns_per_baseline"] = updates > 0 ? baselineSeconds * 1e9 / updates : 0.0;
    state.counters["ratio"] = baselineSeconds > 0 ? cappedSeconds / baselineSeconds : 0.0;
    state.counters["ratio_dying"] = baselineSeconds > 0 ? streakSeconds / baselineSeconds : 0.0;
    state.counters["allocs_update"] = static_cast<double>(updateAllocations);
    state.counters["allocs_draw"] = static_cast<double>(drawAllocations);
    if (updateAllocations != 0 || drawAllocations != 0) {
        state.SkipWithError("the streak allocated on the heap in the steady state");
    }

    if (cappedPoints != points) {
        state.SkipWithError("the streak held at its cap lost points");
    }

    streak->release();
    capped->release();
    texture->release();
    bench::closeDirector();
}
BENCHMARK(BM_StreakUpdateAgainstPlainAgeing);

}  // namespace

BENCHMARK_MAIN();
