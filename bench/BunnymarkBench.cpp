// The bunnymark: N moving 4 × 4 sprites of one texture, placed from a fixed seed, moved by one
// scheduled update and bouncing at the edges of a 640 × 960 headless surface made as the game
// makes it (RGBA8, depth 24 with stencil 8). Each frame is a full frame through the Director's
// mainLoop finished by a 1-pixel glReadPixels, so that rasterising counts. Each iteration runs,
// side by side (a shared, noisy machine shifts them alike):
// - plain: the sprites as children of one layer, each drawing itself;
// - batch: the sprites under batch nodes of 16,384 sprites each;
// - floor: the same frame written directly in GLES2: one persistent vertex buffer updated with
//   glBufferSubData, one draw per 16,384 quads;
// - flushed floor: the floor drawing 2,048-quad chunks with a glFlush after each, so that the
//   driver's rasteriser threads draw one chunk while the next is being prepared.
// Reported: median milliseconds per frame of each, the ratios plain / floor, batch / floor and
// both against the flushed floor, draw calls and heap allocations per frame (must be 0).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/BenchApplication.h"
#include "bench/support/BenchTextures.h"
#include "bench/support/HeadlessScreen.h"
#include "bench/support/HeapCounter.h"
#include "bench/support/QuadIndices.h"
#include "engine/core/Director.h"
#include "engine/platform/ios/GLView.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "host/app/Clock.h"
#include "host/gl/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kWidth = 640;
constexpr float kHeight = 960;
constexpr float kBunnySize = 4;
constexpr int kBatchNodeSprites = 16384;
constexpr int kFloorDrawQuads = 16384;
constexpr int kFlushedChunkQuads = 2048;

bench::BenchApplication s_application;

// Where a bunny's centre is and how far it moves each frame.
struct Bunny {
    float x;
    float y;
    float vx;
    float vy;
};

std::vector<Bunny> placeBunnies(std::size_t count) {
    std::mt19937 random(14);
    std::uniform_real_distribution<float> across(kBunnySize, kWidth - kBunnySize);
    std::uniform_real_distribution<float> down(kBunnySize, kHeight - kBunnySize);
    std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
    std::vector<Bunny> bunnies(count);
    for (Bunny& bunny : bunnies) {
        bunny = {across(random), down(random), speed(random), speed(random)};
    }
    return bunnies;
}

// One frame's move, turning back at the edges.
inline void moveBunny(Bunny& bunny) {
    constexpr float half = kBunnySize / 2;
    bunny.x += bunny.vx;
    bunny.y += bunny.vy;
    if (bunny.x < half || bunny.x > kWidth - half) {
        bunny.vx = -bunny.vx;
        bunny.x = std::clamp(bunny.x, half, kWidth - half);
    }
    if (bunny.y < half || bunny.y > kHeight - half) {
        bunny.vy = -bunny.vy;
        bunny.y = std::clamp(bunny.y, half, kHeight - half);
    }
}

// The sprites of one arm and the one scheduled update that moves them all.
class BunnyLayer : public engine::Node {
public:
    static BunnyLayer* create(engine::Texture2D* texture, std::size_t count, bool batched) {
        auto* layer = new BunnyLayer();
        layer->init();
        layer->autorelease();
        layer->_bunnies = placeBunnies(count);
        layer->_sprites.reserve(count);
        engine::Node* parent = layer;
        for (std::size_t i = 0; i < count; ++i) {
            if (batched && i % kBatchNodeSprites == 0) {
                parent = engine::SpriteBatchNode::createWithTexture(
                    texture,
                    static_cast<ssize_t>(std::min<std::size_t>(kBatchNodeSprites, count - i)));
                layer->addChild(parent);
            }
            engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
            sprite->setPosition(layer->_bunnies[i].x, layer->_bunnies[i].y);
            parent->addChild(sprite);
            layer->_sprites.push_back(sprite);
        }
        layer->scheduleUpdate();
        return layer;
    }

    void update(float) override {
        for (std::size_t i = 0; i < _sprites.size(); ++i) {
            Bunny& bunny = _bunnies[i];
            moveBunny(bunny);
            _sprites[i]->setPosition(bunny.x, bunny.y);
        }
    }

    // Only the arm being measured moves and draws.
    void activate(bool active) {
        setVisible(active);
        if (active) {
            resume();
        } else {
            pause();
        }
    }

private:
    std::vector<Bunny> _bunnies;
    std::vector<engine::Sprite*> _sprites;
};

// The hand-written floor: the same quads, texture, blending, clear and read-back in plain GLES2.
class Floor {
public:
    struct Vertex {
        float x, y, z;
        uint8_t r, g, b, a;
        float u, v;
    };
    static_assert(sizeof(Vertex) == sizeof(engine::V3F_C4B_T2F), "the engine's vertex layout");

    Floor(std::size_t count, GLuint texture) : _bunnies(placeBunnies(count)), _texture(texture) {
        _vertices.resize(count * 4);
        for (std::size_t i = 0; i < count; ++i) {
            Vertex* quad = &_vertices[i * 4];
            const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
            for (int corner = 0; corner < 4; ++corner) {
                quad[corner] = {0, 0, 0, 255, 255, 255, 255, uv[corner][0], uv[corner][1]};
            }
        }
        const std::vector<GLushort> indices = bench::quadIndices(kFloorDrawQuads);
        glGenBuffers(2, _buffers);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                     nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        _program = makeProgram();
    }
    ~Floor() {
        glDeleteBuffers(2, _buffers);
        engine::GLStateCache::deleteProgram(_program);
    }

    // flushedChunk 0: fill every quad, upload once, one draw per 16,384 quads. Otherwise fill,
    // upload and draw chunks of that many quads with a glFlush after each.
    void frame(int flushedChunk) {
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        glDisable(GL_DEPTH_TEST);
        // The engine's state cache does these, so that the engine's frames after this one find
        // GL as the cache remembers it.
        engine::GLStateCache::useProgram(_program);
        engine::GLStateCache::bindTexture2D(_texture);
        engine::GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        engine::GLStateCache::enableVertexAttribs(
            engine::GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);

        const auto count = static_cast<int>(_bunnies.size());
        if (flushedChunk == 0) {
            fill(0, count);
            glBufferSubData(GL_ARRAY_BUFFER, 0,
                            static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                            _vertices.data());
            for (int first = 0; first < count; first += kFloorDrawQuads) {
                draw(first, std::min(kFloorDrawQuads, count - first));
            }
        } else {
            for (int first = 0; first < count; first += flushedChunk) {
                const int quads = std::min(flushedChunk, count - first);
                fill(first, quads);
                glBufferSubData(
                    GL_ARRAY_BUFFER,
                    static_cast<GLintptr>(first) * 4 * static_cast<GLintptr>(sizeof(Vertex)),
                    static_cast<GLsizeiptr>(quads) * 4 * static_cast<GLsizeiptr>(sizeof(Vertex)),
                    &_vertices[static_cast<std::size_t>(first) * 4]);
                draw(first, quads);
                glFlush();
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

private:
    static GLuint compile(GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    GLuint makeProgram() {
        const GLuint program = glCreateProgram();
        const GLuint vertex = compile(GL_VERTEX_SHADER,
                                      "uniform mat4 u_projection;\n"
                                      "attribute vec4 a_position;\n"
                                      "attribute vec4 a_color;\n"
                                      "attribute vec2 a_texCoord;\n"
                                      "varying lowp vec4 v_color;\n"
                                      "varying mediump vec2 v_texCoord;\n"
                                      "void main() {\n"
                                      "  gl_Position = u_projection * a_position;\n"
                                      "  v_color = a_color;\n"
                                      "  v_texCoord = a_texCoord;\n"
                                      "}\n");
        const GLuint fragment = compile(GL_FRAGMENT_SHADER,
                                        "precision mediump float;\n"
                                        "uniform sampler2D u_texture;\n"
                                        "varying lowp vec4 v_color;\n"
                                        "varying mediump vec2 v_texCoord;\n"
                                        "void main() {\n"
                                        "  gl_FragColor = v_color * texture2D(u_texture, "
                                        "v_texCoord);\n"
                                        "}\n");
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glBindAttribLocation(program, engine::GLProgram::VERTEX_ATTRIB_POSITION, "a_position");
        glBindAttribLocation(program, engine::GLProgram::VERTEX_ATTRIB_COLOR, "a_color");
        glBindAttribLocation(program, engine::GLProgram::VERTEX_ATTRIB_TEX_COORD, "a_texCoord");
        glLinkProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        engine::GLStateCache::useProgram(program);
        // Window coordinates to clip space.
        const GLfloat projection[16] = {2 / kWidth, 0, 0, 0, 0,  2 / kHeight, 0, 0,
                                        0,          0, 1, 0, -1, -1,          0, 1};
        glUniformMatrix4fv(glGetUniformLocation(program, "u_projection"), 1, GL_FALSE, projection);
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
        return program;
    }

    void fill(int first, int quads) {
        constexpr float half = kBunnySize / 2;
        for (int i = first; i < first + quads; ++i) {
            Bunny& bunny = _bunnies[static_cast<std::size_t>(i)];
            moveBunny(bunny);
            Vertex* quad = &_vertices[static_cast<std::size_t>(i) * 4];
            const float left = bunny.x - half;
            const float right = bunny.x + half;
            const float bottom = bunny.y - half;
            const float top = bunny.y + half;
            quad[0].x = left;
            quad[0].y = bottom;
            quad[1].x = right;
            quad[1].y = bottom;
            quad[2].x = left;
            quad[2].y = top;
            quad[3].x = right;
            quad[3].y = top;
        }
    }

    // The indices start at vertex 0, so each draw starts its attribute arrays at its quads.
    static void draw(int first, int quads) {
        const auto base = static_cast<std::uintptr_t>(first) * 4 * sizeof(Vertex);
        constexpr GLsizei stride = sizeof(Vertex);
        glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE,
                              stride, reinterpret_cast<GLvoid*>(base));
        glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE,
                              stride, reinterpret_cast<GLvoid*>(base + 12));
        glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE,
                              stride, reinterpret_cast<GLvoid*>(base + 16));
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
    }

    std::vector<Bunny> _bunnies;
    std::vector<Vertex> _vertices;
    GLuint _texture;
    GLuint _buffers[2] = {0, 0};
    GLuint _program = 0;
};

// Per-frame times (medians resist the other processes on a shared machine) and allocations.
struct Arm {
    std::vector<double> seconds;
    long long allocations = 0;

    template <class F>
    void measure(F&& frame) {
        const long long before = bench::heapAllocations();
        const auto start = Clock::now();
        frame();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        allocations += bench::heapAllocations() - before;
        seconds.push_back(elapsed);
    }

    double median() {
        std::sort(seconds.begin(), seconds.end());
        const std::size_t n = seconds.size();
        return n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    }
};

void readOnePixel() {
    GLubyte pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    benchmark::DoNotOptimize(pixel);
}

void BM_Bunnymark(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    host::Clock::setVirtual(true);
    engine::GLView::setContextAttributes({8, 8, 8, 8, 24, 8});
    std::unique_ptr<host::Window> window = bench::openHeadlessScreen(kWidth, kHeight);
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();

    engine::Texture2D* texture = bench::shadedTexture();
    auto* scene = engine::Scene::create();
    BunnyLayer* plainLayer = BunnyLayer::create(texture, count, false);
    BunnyLayer* batchLayer = BunnyLayer::create(texture, count, true);
    scene->addChild(plainLayer);
    scene->addChild(batchLayer);
    Floor floor(count, texture->getName());
    director->runFirstScene(scene);

    auto engineFrame = [&] {
        host::Clock::advanceRefreshes(1);
        director->mainLoop();
        readOnePixel();
    };
    auto floorFrame = [&] {
        floor.frame(0);
        readOnePixel();
    };
    auto flushedFloorFrame = [&] {
        floor.frame(kFlushedChunkQuads);
        readOnePixel();
    };
    // The first frames of each arm grow the render queue, upload the atlases and map buffers;
    // the steady state starts after them.
    for (bool batched : {false, true}) {
        plainLayer->activate(!batched);
        batchLayer->activate(batched);
        engineFrame();
        engineFrame();
    }
    floorFrame();
    flushedFloorFrame();

    Arm plain, batch, flat, flushed;
    unsigned int plainDraws = 0;
    unsigned int batchDraws = 0;
    for (auto _ : state) {
        plainLayer->activate(true);
        batchLayer->activate(false);
        plain.measure(engineFrame);
        plainDraws = renderer->getDrawnBatches();

        plainLayer->activate(false);
        batchLayer->activate(true);
        batch.measure(engineFrame);
        batchDraws = renderer->getDrawnBatches();

        flat.measure(floorFrame);
        flushed.measure(flushedFloorFrame);
    }

    const double frames = static_cast<double>(state.iterations());
    const double plainMs = plain.median() * 1e3;
    const double batchMs = batch.median() * 1e3;
    const double floorMs = flat.median() * 1e3;
    const double flushedMs = flushed.median() * 1e3;
    state.counters["ms_plain"] = plainMs;
    state.counters["ms_batch"] = batchMs;
    state.counters["ms_floor"] = floorMs;
    state.counters["ms_floor_flushed"] = flushedMs;
    state.counters["plain/floor"] = plainMs / floorMs;
    state.counters["batch/floor"] = batchMs / floorMs;
    state.counters["plain/flushed"] = plainMs / flushedMs;
    state.counters["batch/flushed"] = batchMs / flushedMs;
    state.counters["draws_plain"] = plainDraws;
    state.counters["draws_batch"] = batchDraws;
    state.counters["allocs_per_frame"] =
        static_cast<double>(plain.allocations + batch.allocations) / (2 * frames);

    // Both arms draw in the fewest batches their arrays allow.
    const auto expectedDraws = static_cast<unsigned int>((count + kFloorDrawQuads - 1) /
                                                         static_cast<std::size_t>(kFloorDrawQuads));
    if (plainDraws != expectedDraws || batchDraws != expectedDraws) {
        state.SkipWithError("a frame of sprites took more draw calls than its batches");
    } else if (plain.allocations + batch.allocations != 0) {
        state.SkipWithError("a frame of sprites allocated on the heap");
    }

    bench::closeDirector();
}
BENCHMARK(BM_Bunnymark)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
