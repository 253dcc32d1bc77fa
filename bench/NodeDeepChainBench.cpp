// The first visit and the entries of a freshly built chain of plain nodes, each the only child of
// the one before, at depths 2,500, 5,000, 10,000 and 20,000. The visit is the chain's first, so
// every node's first sort of its children is in it; then the chain enters a few times, leaving in
// between untimed, an entry being the root's onEnter followed by one dispatch, since ordering the
// listeners of an entered tree may be left to the next dispatch. Reports "visit_ns_D" and
// "enter_ns_D", the least time per node at depth D over the visits and the entries, in
// nanoseconds, and "visit_growth" and "enter_growth", the least time per node at 20,000 over that
// at 2,500, the depths taking turns in every iteration: about 1 when the cost is linear in the
// depth, 8 when it is quadratic. The chains recurse as deep as they are long, so each runs on a
// thread of its own with a stack large enough.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Node.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<int, 4> kDepths = {2500, 5000, 10000, 20000};
// Far more than a chain of 20,000 needs even in a sanitised build; only the pages touched are
// taken.
constexpr std::size_t kStackBytes = std::size_t{1} << 30;

// One measure's values over the iterations, at each depth.
using PerDepth = std::array<std::vector<double>, kDepths.size()>;

// Each chain enters this often, leaving in between untimed: every entry marks the chain again, so
// each is as good a measure as the first.
constexpr int kEntries = 3;

// What one chain's first visit and each of its entries cost, per node.
struct ChainTimes {
    double visitNanosPerNode = 0.0;
    std::vector<double> enterNanosPerNode;
};

double nanosPerNode(Clock::time_point start, Clock::time_point end, int depth) {
    return std::chrono::duration<double, std::nano>(end - start).count() / depth;
}

// Builds a chain of the depth, times its first visit and as many entries, and lets it go.
ChainTimes measureChain(int depth, int entries) {
    engine::Director* director = engine::Director::getInstance();
    engine::EventDispatcher* dispatcher = director->getEventDispatcher();
    // Made from the top down, as a tree grows, and linked from the bottom up, so that each
    // addition checks a parent without ancestors for a cycle.
    std::vector<engine::Node*> nodes;
    nodes.reserve(static_cast<std::size_t>(depth));
    for (int i = 0; i < depth; ++i) {
        nodes.push_back(engine::Node::create());
    }
    for (std::size_t i = nodes.size() - 1; i > 0; --i) {
        nodes[i - 1]->addChild(nodes[i]);
    }
    engine::Node* root = nodes.front();
    root->retain();
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();

    ChainTimes times;
    const auto t0 = Clock::now();
    root->visit(director->getRenderer(), engine::Mat4::IDENTITY, 0);
    const auto t1 = Clock::now();
    times.visitNanosPerNode = nanosPerNode(t0, t1, depth);
    for (int i = 0; i < entries; ++i) {
        const auto start = Clock::now();
        root->onEnter();
        engine::EventCustom event("bench_chain_entered");
        dispatcher->dispatchEvent(&event);
        times.enterNanosPerNode.push_back(nanosPerNode(start, Clock::now(), depth));
        root->onExit();
    }

    root->cleanup();
    root->release();
    return times;
}

// The stack every chain's thread runs on, one after the other: reserved once, so that the pages a
// deep recursion touched stay there for the next chain instead of faulting in again.
class ChainStack {
public:
    ChainStack()
        : _memory(mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0)) {}
    ~ChainStack() {
        if (_memory != MAP_FAILED) {
            munmap(_memory, kStackBytes);
        }
    }
    ChainStack(const ChainStack&) = delete;
    ChainStack& operator=(const ChainStack&) = delete;

    // Runs measureChain on a thread on this stack while the calling thread waits; false when no
    // such thread could be started.
    bool measure(int depth, int entries, ChainTimes* times) {
        if (_memory == MAP_FAILED) {
            return false;
        }
        struct Job {
            int depth;
            int entries;
            ChainTimes* times;
        } job{depth, entries, times};
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstack(&attributes, _memory, kStackBytes);
        pthread_t thread;
        const int failed = pthread_create(
            &thread, &attributes,
            [](void* argument) -> void* {
                auto* running = static_cast<Job*>(argument);
                *running->times = measureChain(running->depth, running->entries);
                return nullptr;
            },
            &job);
        pthread_attr_destroy(&attributes);
        if (failed != 0) {
            return false;
        }
        pthread_join(thread, nullptr);
        return true;
    }

private:
    void* const _memory;
};

// Load from elsewhere only ever adds to a time, and more to a long run than to a short one.
double least(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

void BM_DeepChainFirstVisitAndEntry(benchmark::State& state) {
    engine::Director* director = engine::Director::getInstance();
    // No view is set, which would switch dispatching on.
    director->getEventDispatcher()->setDispatchEnabled(true);

    ChainStack stack;
    // Untimed: the first chain of a run meets what is set up on first use, and the deepest visit
    // touches the stack's pages for every later one.
    ChainTimes warmUp;
    if (!stack.measure(kDepths.back(), 0, &warmUp)) {
        state.SkipWithError("no thread with a stack large enough could be started");
        return;
    }

    PerDepth visits;
    PerDepth entries;
    for (auto _ : state) {
        double seconds = 0.0;
        for (std::size_t i = 0; i < kDepths.size(); ++i) {
            ChainTimes times;
            if (!stack.measure(kDepths[i], kEntries, &times)) {
                state.SkipWithError("no thread with a stack large enough could be started");
                return;
            }
            visits[i].push_back(times.visitNanosPerNode);
            seconds += times.visitNanosPerNode * kDepths[i] * 1e-9;
            for (const double enter : times.enterNanosPerNode) {
                entries[i].push_back(enter);
                seconds += enter * kDepths[i] * 1e-9;
            }
        }
        state.SetIterationTime(seconds);
    }
    for (const auto& [name, perDepth] :
         {std::pair<const char*, const PerDepth*>("visit", &visits), {"enter", &entries}}) {
        for (std::size_t i = 0; i < kDepths.size(); ++i) {
            state.counters[std::string(name) + "_ns_" + std::to_string(kDepths[i])] =
                least((*perDepth)[i]);
        }
        state.counters[std::string(name) + "_growth"] =
            least(perDepth->back()) / least(perDepth->front());
    }

    director->end();
    director->mainLoop();
}
BENCHMARK(BM_DeepChainFirstVisitAndEntry)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
