// The visit of a tree of about 10,000 nodes in three levels under a root, with no drawing: a visit
// when nothing changed, against a visit after the root moved (every model-view product formed
// again), measured side by side in every iteration so that a shared, noisy machine shifts both
// alike. Reports "ratio" (unchanged visit time / moved-root visit time; the goal is at most 1/3)
// and "products_unchanged" (model-view products formed by the unchanged visits; must be 0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/scene/Node.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFirstLevel = 10;
constexpr int kSecondLevel = 20;
constexpr int kThirdLevel = 49;

// Counts the reads of its local transform, which a visit makes only to form a model-view product.
class CountingNode : public engine::Node {
public:
    static CountingNode* create() {
        auto* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }

    const engine::Mat4& getNodeToParentTransform() const override {
        ++s_reads;
        return Node::getNodeToParentTransform();
    }

    static long s_reads;
};

long CountingNode::s_reads = 0;

CountingNode* buildTree() {
    CountingNode* root = CountingNode::create();
    root->retain();
    for (int i = 0; i < kFirstLevel; ++i) {
        CountingNode* first = CountingNode::create();
        first->setPosition(static_cast<float>(i), 1.0f);
        root->addChild(first);
        for (int j = 0; j < kSecondLevel; ++j) {
            CountingNode* second = CountingNode::create();
            second->setRotation(static_cast<float>(j));
            first->addChild(second, j % 3);
            for (int k = 0; k < kThirdLevel; ++k) {
                CountingNode* third = CountingNode::create();
                third->setScale(1.5f);
                third->setPosition(static_cast<float>(k), static_cast<float>(j));
                second->addChild(third);
            }
        }
    }
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    return root;
}

void BM_UnchangedVisitAgainstMovedRoot(benchmark::State& state) {
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();
    CountingNode* root = buildTree();
    // The first visit forms every product and sorts every child list.
    root->visit(renderer, engine::Mat4::IDENTITY, 0);

    double unchangedSeconds = 0.0;
    double movedSeconds = 0.0;
    long unchangedProducts = 0;
    float x = 0.0f;
    for (auto _ : state) {
        const long before = CountingNode::s_reads;
        const auto start = Clock::now();
        root->visit(renderer, engine::Mat4::IDENTITY, 0);
        const auto middle = Clock::now();
        unchangedProducts += CountingNode::s_reads - before;

        x = x == 0.0f ? 1.0f : 0.0f;
        root->setPosition(x, 0.0f);
        root->visit(renderer, engine::Mat4::IDENTITY, 0);
        const auto end = Clock::now();

        unchangedSeconds += std::chrono::duration<double>(middle - start).count();
        movedSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    state.counters["ratio"] = movedSeconds > 0.0 ? unchangedSeconds / movedSeconds : 0.0;
    state.counters["products_unchanged"] = static_cast<double>(unchangedProducts);
    state.counters["nodes"] =
        1 + kFirstLevel + kFirstLevel * kSecondLevel + kFirstLevel * kSecondLevel * kThirdLevel;
    if (unchangedProducts != 0) {
        state.SkipWithError("a visit of an unchanged tree formed model-view products");
    }

    root->release();
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_UnchangedVisitAgainstMovedRoot)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
