// Entering, exiting and cleaning up a tree of about 100,000 plain nodes in three levels under a
// root, each against its floor: a hand-written recursion over the same children vectors that does
// only the work each node's own call must do (resuming, pausing, dropping its actions and
// timers), measured side by side in every iteration so that a shared, noisy machine shifts both
// alike. The floor runs once untimed before it is timed, so that the floor and the call start from
// the same state of the caches. Reports "enter", "exit" and "cleanup": the median over the
// iterations of each lifecycle call on the root / its floor; what a ratio has above 1 is the cost
// of the walks over the children. Also "enter_ms", "exit_ms" and "cleanup_ms", the median time of
// each call: a tree whose scheduler, actions or listeners cost otherwise has another floor, so two
// trees compare by these, run alternately.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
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

// One lifecycle call's measures over the iterations.
struct Phase {
    std::vector<double> ratios;
    std::vector<double> milliseconds;
};

// Times call over the tree against floor's recursion, the floor run once untimed first; adds the
// ratio and call's time to phase, and answers call's seconds.
template <class Floor, class Call>
double measure(engine::Node* root, Floor floor, Call call, Phase* phase) {
    recurse(root, floor);
    const auto t0 = Clock::now();
    recurse(root, floor);
    const auto t1 = Clock::now();
    call();
    const auto t2 = Clock::now();
    phase->ratios.push_back(secondsOf(t1, t2) / secondsOf(t0, t1));
    phase->milliseconds.push_back(secondsOf(t1, t2) * 1e3);
    return secondsOf(t1, t2);
}

void BM_LifecycleAgainstFloor(benchmark::State& state) {
    engine::Director* director = engine::Director::getInstance();
    engine::Node* root = buildTree();

    Phase enter;
    Phase exit;
    Phase cleanup;
    for (auto _ : state) {
        double seconds = measure(
            root, [](engine::Node* node) { node->resume(); }, [root] { root->onEnter(); }, &enter);
        seconds += measure(
            root, [](engine::Node* node) { node->pause(); }, [root] { root->onExit(); }, &exit);
        seconds += measure(
            root,
            [](engine::Node* node) {
                node->getActionManager()->removeAllActionsFromTarget(node);
                node->getScheduler()->unscheduleAllForTarget(node);
            },
            [root] { root->cleanup(); }, &cleanup);
        state.SetIterationTime(seconds);
    }
    for (const auto& [name, phase] : {std::pair<const char*, const Phase*>("enter", &enter),
                                      {"exit", &exit},
                                      {"cleanup", &cleanup}}) {
        state.counters[name] = median(phase->ratios);
        state.counters[std::string(name) + "_ms"] = median(phase->milliseconds);
    }
    state.counters["nodes"] =
        1 + kFirstLevel + kFirstLevel * kSecondLevel + kFirstLevel * kSecondLevel * kThirdLevel;

    root->release();
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_LifecycleAgainstFloor)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
