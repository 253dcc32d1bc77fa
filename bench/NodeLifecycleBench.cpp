// Entering, exiting and cleaning up a tree of about 100,000 plain nodes in three levels under a
// root, each against its floor: a hand-written recursion over the same children vectors that does
// only the work each node's own call must do (resuming, pausing, dropping its actions and
// timers), measured side by side in every iteration so that a shared, noisy machine shifts both
// alike. Reports "enter", "exit" and "cleanup": the median over the iterations of each lifecycle
// call on the root / its floor; what a ratio has above 1 is the cost of the walks over the
// children.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Node.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFirstLevel = 10;
constexpr int kSecondLevel = 100;
constexpr int kThirdLevel = 99;

engine::Node* buildTree() {
    engine::Node* root = engine::Node::create();
    root->retain();
    for (int i = 0; i < kFirstLevel; ++i) {
        engine::Node* first = engine::Node::create();
        root->addChild(first);
        for (int j = 0; j < kSecondLevel; ++j) {
            engine::Node* second = engine::Node::create();
            first->addChild(second);
            for (int k = 0; k < kThirdLevel; ++k) {
                second->addChild(engine::Node::create());
            }
        }
    }
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    return root;
}

// Calls work on node and on every descendant, depth first.
template <class Work>
void recurse(engine::Node* node, Work work) {
    work(node);
    for (engine::Node* child : node->getChildren()) {
        recurse(child, work);
    }
}

double secondsOf(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

// A spike of load from elsewhere moves the median of the iterations' ratios least.
double median(std::vector<double> ratios) {
    if (ratios.empty()) {
        return 0.0;
    }
    const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    return *middle;
}

void BM_LifecycleAgainstFloor(benchmark::State& state) {
    engine::Director* director = engine::Director::getInstance();
    engine::Node* root = buildTree();

    std::vector<double> enter;
    std::vector<double> exit;
    std::vector<double> cleanup;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        recurse(root, [](engine::Node* node) { node->resume(); });
        const auto t1 = Clock::now();
        root->onEnter();
        const auto t2 = Clock::now();
        recurse(root, [](engine::Node* node) { node->pause(); });
        const auto t3 = Clock::now();
        root->onExit();
        const auto t4 = Clock::now();
        recurse(root, [](engine::Node* node) {
            node->getActionManager()->removeAllActionsFromTarget(node);
            node->getScheduler()->unscheduleAllForTarget(node);
        });
        const auto t5 = Clock::now();
        root->cleanup();
        const auto t6 = Clock::now();

        enter.push_back(secondsOf(t1, t2) / secondsOf(t0, t1));
        exit.push_back(secondsOf(t3, t4) / secondsOf(t2, t3));
        cleanup.push_back(secondsOf(t5, t6) / secondsOf(t4, t5));
        state.SetIterationTime(secondsOf(t1, t2) + secondsOf(t3, t4) + secondsOf(t5, t6));
    }
    state.counters["enter"] = median(enter);
    state.counters["exit"] = median(exit);
    state.counters["cleanup"] = median(cleanup);
    state.counters["nodes"] =
        1 + kFirstLevel + kFirstLevel * kSecondLevel + kFirstLevel * kSecondLevel * kThirdLevel;

    root->release();
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_LifecycleAgainstFloor)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
