// A custom event dispatched to 100 node listeners under a running scene of about 1,000 nodes,
// against the same callbacks called from a plain vector, measured side by side in every iteration
// so that a shared, noisy machine shifts both alike. Reports "ratio" (dispatch time / plain-vector
// time; the goal is at most 3), "sorts" (orderings rebuilt once nothing changed; must be 0) and
// "allocs_per_dispatch" (operator new calls made by a dispatch in the steady state; must be 0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

#include "bench/support/BenchApplication.h"
#include "bench/support/HeapCounter.h"
#include "bench/support/NullGLView.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "host/app/Clock.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBranches = 10;
constexpr int kLeavesPerBranch = 100;
constexpr int kListeners = 100;
constexpr const char* kEventName = "bench_event";

bench::BenchApplication s_application;

// Numbering the nodes for an ordering reads the global Z of each node with listeners, and
// nothing else in a dispatch does: the reads count the orderings rebuilt.
class CountingNode : public engine::Node {
public:
    static CountingNode* create() {
        auto* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    float getGlobalZOrder() const override {
        ++s_globalZReads;
        return Node::getGlobalZOrder();
    }
    static long s_globalZReads;
};

long CountingNode::s_globalZReads = 0;

long s_calls = 0;

__attribute__((noinline)) void onEvent(engine::EventCustom* event) {
    s_calls += event->getUserData() != nullptr ? 1 : 0;
}

void BM_DispatchAgainstPlainVector(benchmark::State& state) {
    host::Clock::setVirtual(true);
    engine::Director* director = engine::Director::getInstance();
    auto* view = new bench::NullGLView();
    director->setGLView(view);
    view->release();

    engine::Scene* scene = engine::Scene::create();
    engine::EventDispatcher* dispatcher = director->getEventDispatcher();
    int listeners = 0;
    for (int i = 0; i < kBranches; ++i) {
        CountingNode* branch = CountingNode::create();
        scene->addChild(branch);
        for (int j = 0; j < kLeavesPerBranch; ++j) {
            CountingNode* leaf = CountingNode::create();
            branch->addChild(leaf, j % 3 - 1);
            // Every tenth leaf listens.
            if (j % 10 == 0) {
                dispatcher->addListenerForNode(
                    engine::EventListenerCustom::create(kEventName, onEvent), leaf);
                ++listeners;
            }
        }
    }
    director->runFirstScene(scene);
    director->drawFrame();
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();

    std::vector<std::function<void(engine::EventCustom*)>> plain(kListeners, onEvent);
    engine::EventCustom event(kEventName);
    event.setUserData(director);
    // The first dispatch builds the ordering and reaches every listener.
    const long readsBeforeFirst = CountingNode::s_globalZReads;
    const long callsBeforeFirst = s_calls;
    dispatcher->dispatchEvent(&event);
    if (CountingNode::s_globalZReads - readsBeforeFirst != kListeners ||
        s_calls - callsBeforeFirst != kListeners) {
        state.SkipWithError("the first dispatch did not order and reach every listener");
    }

    const long readsBefore = CountingNode::s_globalZReads;
    double dispatchSeconds = 0.0;
    double plainSeconds = 0.0;
    long long allocations = 0;
    long dispatches = 0;
    for (auto _ : state) {
        const long long allocationsBefore = bench::heapAllocations();
        const auto start = Clock::now();
        dispatcher->dispatchEvent(&event);
        const auto middle = Clock::now();
        allocations += bench::heapAllocations() - allocationsBefore;
        ++dispatches;
        for (const auto& callback : plain) {
            callback(&event);
        }
        const auto end = Clock::now();
        dispatchSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const long sorts = (CountingNode::s_globalZReads - readsBefore) / kListeners;
    state.counters["ratio"] = plainSeconds > 0.0 ? dispatchSeconds / plainSeconds : 0.0;
    state.counters["sorts"] = static_cast<double>(sorts);
    state.counters["listeners"] = listeners;
    state.counters["allocs_per_dispatch"] =
        dispatches > 0 ? static_cast<double>(allocations) / dispatches : 0.0;
    benchmark::DoNotOptimize(s_calls);
    if (sorts != 0) {
        state.SkipWithError("a dispatch with nothing changed rebuilt the ordering");
    } else if (allocations != 0) {
        state.SkipWithError("a dispatch allocated in the steady state");
    }

    director->end();
    director->mainLoop();
}
BENCHMARK(BM_DispatchAgainstPlainVector)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
