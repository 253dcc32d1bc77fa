// Per-frame cost of the action manager against stepping the same actions from a plain vector,
// measured side by side in every iteration so that a shared, noisy machine shifts both alike.
// Reports "ratio" (manager time / baseline time) and "allocs_per_update" (operator new calls
// made by ActionManager::update in the steady state, which must be 0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/support/HeapCounter.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"

namespace {

constexpr int kNodes = 1000;
constexpr int kActionsPerNode = 2;
constexpr float kStep = 1.0f / 60.0f;

using Clock = std::chrono::steady_clock;

// A timed action too long to finish whose work is too small to hide the cost of reaching it.
class LongAction : public engine::ActionInterval {
public:
    LongAction() { initWithDuration(1e9f); }
    LongAction* clone() const override { return nullptr; }
    engine::FiniteTimeAction* reverse() const override { return nullptr; }
    __attribute__((noinline)) void update(float t) override { _last = t; }

private:
    float _last = 0.0f;
};

void BM_UpdateAgainstPlainSteps(benchmark::State& state) {
    auto* manager = new engine::ActionManager();
    std::vector<engine::Node*> nodes;
    std::vector<engine::Action*> actions;
    for (int i = 0; i < kNodes; ++i) {
        engine::Node* node = engine::Node::create();
        node->retain();
        nodes.push_back(node);
        for (int j = 0; j < kActionsPerNode; ++j) {
            auto* action = new LongAction();
            manager->addAction(action, node, false);
            actions.push_back(action);
        }
    }
    // One update takes every action past its first tick before counting starts.
    manager->update(kStep);

    double baselineSeconds = 0.0;
    double managerSeconds = 0.0;
    long long allocations = 0;
    long updates = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (engine::Action* action : actions) {
            action->step(kStep);
        }
        const auto middle = Clock::now();
        const long long before = bench::heapAllocations();
        manager->update(kStep);
        allocations += bench::heapAllocations() - before;
        const auto end = Clock::now();
        baselineSeconds += std::chrono::duration<double>(middle - start).count();
        managerSeconds += std::chrono::duration<double>(end - middle).count();
        ++updates;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    state.counters["ratio"] = baselineSeconds > 0.0 ? managerSeconds / baselineSeconds : 0.0;
    state.counters["allocs_per_update"] =
        updates > 0 ? static_cast<double>(allocations) / updates : 0.0;
    state.SetItemsProcessed(updates * kNodes * kActionsPerNode);
    if (allocations != 0) {
        state.SkipWithError("ActionManager::update allocated in the steady state");
    }

    manager->release();
    for (engine::Action* action : actions) {
        action->release();
    }
    for (engine::Node* node : nodes) {
        node->release();
    }
}
BENCHMARK(BM_UpdateAgainstPlainSteps)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
