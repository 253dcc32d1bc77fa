// Per-tick cost of the Scheduler against plain loops doing the same calls, measured side by
// side in every iteration so that a shared, noisy machine shifts both alike. Each benchmark
// reports "ratio" (scheduler time / baseline time) and "allocs_per_tick" (operator new calls
// made by Scheduler::update once the timers are armed).

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

#include "bench/support/HeapCounter.h"
#include "engine/core/Scheduler.h"

namespace {

constexpr int kTargets = 1000;
constexpr float kStep = 1.0f / 60.0f;

using Clock = std::chrono::steady_clock;

// A target whose work is too small to hide the cost of reaching it.
class Target : public engine::Ref {
public:
    __attribute__((noinline)) void update(float dt) { _total += dt; }
    __attribute__((noinline)) void tick(float dt) { _total += dt; }
    float total() const { return _total; }

private:
    float _total = 0.0f;
};

struct Targets {
    Targets() {
        for (int i = 0; i < kTargets; ++i) {
            items.push_back(new Target());
        }
    }
    ~Targets() {
        for (Target* target : items) {
            target->release();
        }
    }
    std::vector<Target*> items;
};

// Times one baseline pass and one scheduler tick per iteration, then reports their ratio.
template <class Baseline>
void runSideBySide(benchmark::State& state, engine::Scheduler* scheduler, Baseline baseline) {
    // Two ticks arm the timers and warm every structure before counting starts.
    scheduler->update(kStep);
    scheduler->update(kStep);

    double baselineSeconds = 0.0;
    double schedulerSeconds = 0.0;
    long long allocations = 0;
    long ticks = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        baseline();
        const auto middle = Clock::now();
        const long long before = bench::heapAllocations();
        scheduler->update(kStep);
        allocations += bench::heapAllocations() - before;
        const auto end = Clock::now();
        baselineSeconds += std::chrono::duration<double>(middle - start).count();
        schedulerSeconds += std::chrono::duration<double>(end - middle).count();
        ++ticks;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    state.counters["ratio"] = baselineSeconds > 0.0 ? schedulerSeconds / baselineSeconds : 0.0;
    state.counters["allocs_per_tick"] = ticks > 0 ? static_cast<double>(allocations) / ticks : 0;
    if (allocations != 0) {
        state.SkipWithError("Scheduler::update allocated in the steady state");
    }
}

void BM_PerFrameUpdatesAgainstPlainFunctions(benchmark::State& state) {
    Targets targets;
    std::vector<std::function<void(float)>> functions;
    auto* scheduler = new engine::Scheduler();
    for (Target* target : targets.items) {
        functions.emplace_back([target](float dt) { target->update(dt); });
        scheduler->scheduleUpdate(target, 0, false);
    }
    runSideBySide(state, scheduler, [&functions] {
        for (const auto& function : functions) {
            function(kStep);
        }
    });
    scheduler->release();
    benchmark::DoNotOptimize(targets.items.front()->total());
}
BENCHMARK(BM_PerFrameUpdatesAgainstPlainFunctions)->UseManualTime();

void BM_TimersAgainstPlainMemberCalls(benchmark::State& state) {
    Targets targets;
    auto* scheduler = new engine::Scheduler();
    const auto selector = static_cast<engine::ScheduleSelector>(&Target::tick);
    for (Target* target : targets.items) {
        scheduler->scheduleRepeatForever(selector, target, 0.0f, false);
    }
    runSideBySide(state, scheduler, [&targets] {
        for (Target* target : targets.items) {
            target->tick(kStep);
        }
    });
    scheduler->release();
    benchmark::DoNotOptimize(targets.items.front()->total());
}
BENCHMARK(BM_TimersAgainstPlainMemberCalls)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
