// What the renderer pays per run of quads when nothing changed: the same texture bound, the same
// blend pair and an unchanged program state applied with the same model-view. Counted per
// iteration: GL calls and heap allocations (both should be 0), and the CPU time as a ratio to a
// plain loop doing the same matrix product and byte comparisons against stored copies.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "bench/support/HeapCounter.h"
#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "host/gl/GLContext.h"
#include "tests/renderer/GLCallCounter.h"
// The benchmark links no test library, so the GL call counter is compiled into it here.
#include "tests/renderer/GLCallCounter.cpp"

namespace {

using Clock = std::chrono::steady_clock;

// The work an unchanged apply cannot avoid, done by hand: integer comparisons for the program,
// texture and blend pair, the model-view-projection product when the program uses it, and byte
// comparisons of each value against the copy sent last.
struct Baseline {
    bool product;
    int vec4Compares;

    double secondsFor(long long iterations, const engine::Mat4& projection,
                      const engine::Mat4& modelView) const {
        const engine::Mat4 storedProjection = projection;
        const engine::Mat4 storedProduct = projection * modelView;
        const float storedVec4[4] = {1, 0.5f, 0.25f, 1};
        const float vec4[4] = {1, 0.5f, 0.25f, 1};
        int stored[4] = {3, 7, 1, 0x303};
        const auto start = Clock::now();
        for (long long i = 0; i < iterations; ++i) {
            int wanted[4] = {3, 7, 1, 0x303};
            benchmark::DoNotOptimize(wanted);
            bool same = std::memcmp(wanted, stored, sizeof(wanted)) == 0;
            if (product) {
                const engine::Mat4 mvp = projection * modelView;
                same &= std::memcmp(mvp.m, storedProduct.m, sizeof(mvp.m)) == 0;
            } else {
                same &= std::memcmp(projection.m, storedProjection.m, sizeof(projection.m)) == 0;
            }
            for (int v = 0; v < vec4Compares; ++v) {
                same &= std::memcmp(vec4, storedVec4, sizeof(vec4)) == 0;
            }
            benchmark::DoNotOptimize(same);
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

void applyUnchanged(benchmark::State& state, const char* key, Baseline baseline) {
    std::unique_ptr<host::GLContext> context =
        host::GLContext::create(host::RenderingAPI::OpenGLES2);
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no GL context");
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    engine::Configuration::getInstance()->gatherGpuInfo();
    engine::GLStateCache::invalidateStateCache();

    engine::Mat4 projection;
    engine::Mat4::createOrthographicOffCenter(0, 640, 0, 960, -1024, 1024, &projection);
    director->loadMatrix(engine::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    engine::Mat4 modelView;
    engine::Mat4::createTranslation(12, 34, 0, &modelView);

    engine::GLProgramState* programState =
        engine::GLProgramState::getOrCreateWithGLProgramName(key);
    if (programState == nullptr) {
        state.SkipWithError("no program state");
        return;
    }
    programState->setUniformVec4("u_color", engine::Vec4(1, 0.5f, 0.25f, 1));
    GLuint texture = 0;
    glGenTextures(1, &texture);

    auto iteration = [&] {
        engine::GLStateCache::bindTexture2D(texture);
        engine::GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        programState->apply(modelView);
    };
    // The first applies send everything; the steady state starts after them.
    for (int i = 0; i < 10; ++i) {
        iteration();
    }

    engine::test::GLCallCounter::reset();
    const long long allocationsBefore = bench::heapAllocations();
    const auto start = Clock::now();
    for (auto _ : state) {
        iteration();
    }
    const double applySeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["gl_calls_per_iteration"] =
        static_cast<double>(engine::test::GLCallCounter::total()) / iterations;
    state.counters["allocs_per_iteration"] =
        static_cast<double>(bench::heapAllocations() - allocationsBefore) / iterations;
    const double baselineSeconds = baseline.secondsFor(state.iterations(), projection, modelView);
    state.counters["ratio_to_baseline"] = baselineSeconds > 0 ? applySeconds / baselineSeconds : 0;

    engine::GLStateCache::deleteTexture(texture);
    director->end();
    director->mainLoop();
    engine::GLProgramStateCache::destroyInstance();
    engine::GLProgramCache::destroyInstance();
}

void BM_ApplyUnchangedSpriteState(benchmark::State& state) {
    applyUnchanged(state, "ShaderPositionTextureColor_noMVP", Baseline{false, 0});
}
BENCHMARK(BM_ApplyUnchangedSpriteState);

void BM_ApplyUnchangedColorUniformState(benchmark::State& state) {
    applyUnchanged(state, "ShaderPositionTexture_uColor", Baseline{true, 1});
}
BENCHMARK(BM_ApplyUnchangedColorUniformState);

}  // namespace

BENCHMARK_MAIN();
