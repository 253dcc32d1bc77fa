// Sprites through the whole frame loop, headless on a 640 × 960 surface with one 4 × 4 texture
// (tiny quads keep the software rasteriser's share small). Each iteration measures, side by
// side, so that a shared and noisy machine shifts them alike:
// - plain: N self-drawn sprites on one layer, every sprite moved, one frame, glFinish;
// - batched: the same under a sprite batch node of capacity N;
// - static plain and static batched: one more frame of each with nothing moved;
// - baseline: a plain loop moving N records, building each transform, writing the four corners
//   into a quad array, uploading it and drawing it with one glDrawElements (same program,
//   texture, clear, present and glFinish).
// Reported: draw calls per frame (the benchmark fails unless both arms draw once), time per
// sprite per frame, ratios (batched / baseline, goal at most 2; plain / baseline, at most 3;
// batched / plain, at most 1; static batched / batched, below 1), the heap allocations of the
// frames after the first one and, for the static batched frame, the sprites whose quad was due
// for rewriting and the vertex uploads (all must be 0).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/BenchApplication.h"
#include "bench/support/BenchTextures.h"
#include "bench/support/HeadlessScreen.h"
#include "bench/support/HeapCounter.h"
#include "bench/support/QuadIndices.h"
#include "bench/support/Timing.h"
#include "engine/core/Director.h"
#include "engine/math/Mat4.h"
#include "engine/platform/ios/GLView.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "host/app/Clock.h"
#include "host/gl/Window.h"
#include "tests/support/GLLibraryFunction.h"

namespace {

std::atomic<long long> g_uploads{0};

using engine::Sprite;
using engine::V3F_C4B_T2F;
using engine::V3F_C4B_T2F_Quad;

constexpr float kWidth = 640;
constexpr float kHeight = 960;
constexpr float kQuadSize = 4;

bench::BenchApplication s_application;

// A record of the baseline: where its quad is, which way it moves.
struct Record {
    float x;
    float y;
};

// The baseline's GL objects: one vertex buffer written each frame, the indices of every quad.
class BaselineDrawer {
public:
    explicit BaselineDrawer(std::size_t count) : _quads(count) {
        const std::vector<GLushort> indices = bench::quadIndices(count);
        glGenBuffers(2, _buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (V3F_C4B_T2F_Quad& quad : _quads) {
            quad.bl.texCoords = engine::Tex2F(0, 1);
            quad.br.texCoords = engine::Tex2F(1, 1);
            quad.tl.texCoords = engine::Tex2F(0, 0);
            quad.tr.texCoords = engine::Tex2F(1, 0);
            quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors =
                engine::Color4B::WHITE;
        }
    }
    ~BaselineDrawer() { glDeleteBuffers(2, _buffers); }

    void frame(std::vector<Record>& records, float step, engine::GLProgramState* state,
               GLuint texture, engine::GLView* view) {
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        for (std::size_t i = 0; i < records.size(); ++i) {
            Record& record = records[i];
            record.x += step;
            engine::Mat4 transform;
            engine::Mat4::createTranslation(record.x - kQuadSize / 2, record.y - kQuadSize / 2, 0,
                                            &transform);
            const float* m = transform.m;
            V3F_C4B_T2F_Quad& quad = _quads[i];
            quad.bl.vertices = engine::Vec3(m[12], m[13], 0);
            quad.br.vertices = engine::Vec3(m[0] * kQuadSize + m[12], m[1] * kQuadSize + m[13], 0);
            quad.tl.vertices = engine::Vec3(m[4] * kQuadSize + m[12], m[5] * kQuadSize + m[13], 0);
            quad.tr.vertices = engine::Vec3(m[0] * kQuadSize + m[4] * kQuadSize + m[12],
                                            m[1] * kQuadSize + m[5] * kQuadSize + m[13], 0);
        }
        engine::GLStateCache::bindVAO(0);
        state->apply(engine::Mat4::IDENTITY);
        engine::GLStateCache::bindTexture2D(texture);
        engine::GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        engine::GLStateCache::enableVertexAttribs(
            engine::GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(_quads.size() * sizeof(V3F_C4B_T2F_Quad)),
                     _quads.data(), GL_DYNAMIC_DRAW);
        glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE,
                              sizeof(V3F_C4B_T2F), reinterpret_cast<GLvoid*>(0));
        glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE,
                              sizeof(V3F_C4B_T2F), reinterpret_cast<GLvoid*>(12));
        glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE,
                              sizeof(V3F_C4B_T2F), reinterpret_cast<GLvoid*>(16));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_quads.size() * 6), GL_UNSIGNED_SHORT,
                       nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        view->swapBuffers();
        glFinish();
    }

private:
    std::vector<V3F_C4B_T2F_Quad> _quads;
    GLuint _buffers[2] = {0, 0};
};

void BM_Sprites(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    host::Clock::setVirtual(true);
    std::unique_ptr<host::Window> window = bench::openHeadlessScreen(kWidth, kHeight);
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    engine::Renderer* renderer = director->getRenderer();

    engine::Texture2D* texture = bench::shadedTexture();
    auto* scene = engine::Scene::create();
    auto* layer = engine::Node::create();
    auto* batch = engine::SpriteBatchNode::createWithTexture(texture, state.range(0));
    scene->addChild(layer);
    scene->addChild(batch);

    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(kQuadSize, kWidth - kQuadSize);
    std::uniform_real_distribution<float> down(kQuadSize, kHeight - kQuadSize);
    std::vector<Sprite*> plainSprites;
    std::vector<Sprite*> batchedSprites;
    std::vector<Record> records;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = across(random);
        const float y = down(random);
        Sprite* plain = Sprite::createWithTexture(texture);
        plain->setPosition(x, y);
        layer->addChild(plain);
        plainSprites.push_back(plain);
        Sprite* batched = Sprite::createWithTexture(texture);
        batched->setPosition(x, y);
        batch->addChild(batched);
        batchedSprites.push_back(batched);
        records.push_back({x, y});
    }
    engine::GLProgramState* baselineState = engine::GLProgramState::getOrCreateWithGLProgramName(
        engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    BaselineDrawer baseline(count);

    director->runFirstScene(scene);
    auto frame = [&] {
        host::Clock::advanceRefreshes(1);
        director->mainLoop();
        glFinish();
    };
    auto move = [](std::vector<Sprite*>& sprites, float step) {
        for (Sprite* sprite : sprites) {
            sprite->setPosition(sprite->getPositionX() + step, sprite->getPositionY());
        }
    };
    auto show = [&](bool batched) {
        layer->setVisible(!batched);
        batch->setVisible(batched);
    };
    // The first frames of each arm grow the render queue and upload the atlas; the steady state
    // starts after them.
    show(false);
    frame();
    frame();
    show(true);
    frame();
    frame();

    bench::Timing plain, batched, staticPlain, staticBatched, base;
    unsigned int plainDraws = 0;
    unsigned int batchedDraws = 0;
    long long dueForRewrite = 0;
    long long uploads = 0;
    float step = 1;
    for (auto _ : state) {
        step = -step;
        show(false);
        plain.measure([&] {
            move(plainSprites, step);
            frame();
        });
        plainDraws = renderer->getDrawnBatches();
        staticPlain.measure(frame);

        show(true);
        batched.measure([&] {
            move(batchedSprites, step);
            frame();
        });
        batchedDraws = renderer->getDrawnBatches();
        for (Sprite* sprite : batchedSprites) {
            dueForRewrite += sprite->isDirty() ? 1 : 0;
        }
        const long long uploadsBefore = g_uploads.load();
        staticBatched.measure(frame);
        uploads += g_uploads.load() - uploadsBefore;

        base.measure(
            [&] { baseline.frame(records, step, baselineState, texture->getName(), view); });
    }

    const double frames = static_cast<double>(state.iterations());
    const double perSprite = 1e9 / (frames * static_cast<double>(count));
    state.counters["sprites"] = static_cast<double>(count);
    state.counters["draw_calls_plain"] = plainDraws;
    state.counters["draw_calls_batched"] = batchedDraws;
    state.counters["ns_per_sprite_plain"] = plain.seconds * perSprite;
    state.counters["ns_per_sprite_batched"] = batched.seconds * perSprite;
    state.counters["ns_per_sprite_baseline"] = base.seconds * perSprite;
    state.counters["ns_per_sprite_static_plain"] = staticPlain.seconds * perSprite;
    state.counters["ns_per_sprite_static_batched"] = staticBatched.seconds * perSprite;
    state.counters["ratio_batched_to_baseline"] = batched.seconds / base.seconds;
    state.counters["ratio_plain_to_baseline"] = plain.seconds / base.seconds;
    state.counters["ratio_batched_to_plain"] = batched.seconds / plain.seconds;
    state.counters["ratio_static_to_moving_batched"] = staticBatched.seconds / batched.seconds;
    state.counters["ratio_static_to_moving_plain"] = staticPlain.seconds / plain.seconds;
    state.counters["allocs_plain"] =
        static_cast<double>(plain.allocations + staticPlain.allocations);
    state.counters["allocs_batched"] =
        static_cast<double>(batched.allocations + staticBatched.allocations);
    state.counters["static_batched_rewrites"] = static_cast<double>(dueForRewrite);
    state.counters["static_batched_uploads"] = static_cast<double>(uploads);
    if (plainDraws != 1 || batchedDraws != 1) {
        state.SkipWithError("a frame of sprites took other than one draw call");
    } else if (plain.allocations + staticPlain.allocations + batched.allocations +
                   staticBatched.allocations !=
               0) {
        state.SkipWithError("a frame of sprites allocated on the heap");
    } else if (dueForRewrite != 0 || uploads != 0) {
        state.SkipWithError("a frame with nothing moved rewrote or uploaded quads");
    }

    bench::closeDirector();
}
BENCHMARK(BM_Sprites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

// Vertex uploads of the engine's buffers: the executable's definitions come before the GL
// library's, which they call.
extern "C" {
void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                 const void* data) {
    using Function = void(GL_APIENTRY*)(GLenum, GLintptr, GLsizeiptr, const void*);
    static const auto next =
        reinterpret_cast<Function>(engine::test::glLibraryFunction("glBufferSubData"));
    ++g_uploads;
    next(target, offset, size, data);
}
void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    using Function = void(GL_APIENTRY*)(GLenum, GLsizeiptr, const void*, GLenum);
    static const auto next =
        reinterpret_cast<Function>(engine::test::glLibraryFunction("glBufferData"));
    ++g_uploads;
    next(target, size, data, usage);
}
}

BENCHMARK_MAIN();
