// One frame of sprites through the renderer, headless: clear, N one-quad commands queued as
// sprites queue them (each with its own model-view; 2 × 2-pixel quads, so that filling pixels
// does not hide the CPU cost), render, glFinish. Counted per frame: quads, draw calls and heap
// allocations after the first frame (should be 0); and the CPU time as a ratio to a plain loop
// doing the same clear, writing the same transformed vertices, uploading them once and drawing
// them with one glDrawElements per 16384 quads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/HeapCounter.h"
#include "bench/support/QuadIndices.h"
#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "host/gl/GLContext.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::Mat4;
using engine::QuadCommand;
using engine::Renderer;
using engine::V3F_C4B_T2F;
using engine::V3F_C4B_T2F_Quad;

// Side of the square offscreen target in pixels; sprite offsets are taken modulo kTargetSize - 2,
// so every 2-pixel quad stays inside it.
constexpr int kTargetSize = 256;
// Quads that fit one of the renderer's vertex buffers, at four vertices each; the baseline splits
// its draws at this count.
constexpr int kMaxQuadsPerDraw = Renderer::VBO_SIZE / 4;

// One benchmark case: how many quads, how they alternate textures and Z layers, and how many draw
// calls the renderer must report for the run to count.
struct Scene {
    int quads;
    int textureRun;  // quads per texture before switching to the other; 0 = one texture
    // Quads after both Z groups stay at 0; in kThreeZLayers, quads 0 to 999 get -1, 1000 to 1999
    // get +1 and the rest 0.
    int negativeZ;   // the first quads at global Z -1
    int positiveZ;   // the next ones at +1
    unsigned int expectedDraws;
};

// A queued command together with the quad and model-view it points at; the sprites live in one
// array allocated once, so those pointers stay valid across frames.
struct Sprite {
    QuadCommand command{nullptr};
    V3F_C4B_T2F_Quad quad;
    Mat4 modelView;
};

// An offscreen colour target, so that draws really rasterise.
struct Target {
    GLuint framebuffer = 0;
    GLuint colour = 0;

    // Leaves the framebuffer bound, so every later clear and draw, renderer and baseline alike,
    // lands in it.
    Target() {
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, kTargetSize, kTargetSize);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glViewport(0, 0, kTargetSize, kTargetSize);
    }
    // Runs at the end of the scope in renderFrames, while the context is still current.
    ~Target() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
    }
};

// The GPU facts of the context, with vertex array objects hidden when they are not wanted.
void useVertexArrayObjects(bool wanted) {
    // Gathers the GPU facts of the current context; when VAOs are unwanted, those facts are
    // replaced by a filtered copy.
    engine::Configuration* configuration = engine::Configuration::getInstance();
    configuration->gatherGpuInfo();
    if (!wanted) {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        std::string kept;
        // A null extension string is treated as empty; strcspn measures one word and strspn then
        // skips the run of spaces after it.
        for (const char* word = extensions != nullptr ? extensions : ""; *word != '\0';) {
            const std::size_t length = std::strcspn(word, " ");
            const std::string name(word, length);
            // Drops every extension whose name contains vertex_array_object, so
            // "GL_OES_vertex_array_object GL_OES_rgb8_rgba8" is stored as "GL_OES_rgb8_rgba8 ".
            if (!name.empty() && name.find("vertex_array_object") == std::string::npos) {
                kept += name + " ";
            }
            word += length;
            word += std::strspn(word, " ");
        }
        engine::Configuration::GpuFacts facts;
        facts.extensions = kept.c_str();
        configuration->storeGpuInfo(facts);
    }
    // Each run makes a new context, so the cached GL state is reset before anything relies on it.
    engine::GLStateCache::invalidateStateCache();
}

// A 2 × 2 texture of one colour with the given red channel; nearest filtering without mipmaps
// keeps it complete at a single level.
GLuint makeTexture(GLubyte red) {
    const GLubyte pixels[16] = {red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Bound through the state cache so that the cache records this binding.
    engine::GLStateCache::bindTexture2D(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

void initSprite(Sprite* sprite, int index) {
    // Texture v is flipped against y, so the top-left corner (0, 2) samples (0, 0) and the
    // bottom-left (0, 0) samples (0, 1).
    const float corners[4][2] = {{0, 2}, {0, 0}, {2, 2}, {2, 0}};  // tl, bl, tr, br
    V3F_C4B_T2F* vertices[4] = {&sprite->quad.tl, &sprite->quad.bl, &sprite->quad.tr,
                                &sprite->quad.br};
    for (int c = 0; c < 4; ++c) {
        vertices[c]->vertices = engine::Vec3(corners[c][0], corners[c][1], 0);
        vertices[c]->colors = engine::Color4B::WHITE;
        vertices[c]->texCoords = engine::Tex2F(corners[c][0] / 2, 1 - corners[c][1] / 2);
    }
    // Integer arithmetic places sprites in rows: for index 100, x = 700 % 254 = 192 and y = (300 /
    // 256 * 5) % 254 = 5.
    Mat4::createTranslation(static_cast<float>((index * 7) % (kTargetSize - 2)),
                            static_cast<float>((index * 3 / kTargetSize * 5) % (kTargetSize - 2)),
                            0, &sprite->modelView);
}

// The same frame by hand: clear, transform, one upload, as few draws as 16-bit indices allow.
double baselineSeconds(long long frames, const Sprite* sprites, int count,
                       engine::GLProgramState* programState, GLuint texture) {
    std::vector<V3F_C4B_T2F> vertices(static_cast<std::size_t>(count) * 4);
    // One index set for a full draw, uploaded once; each draw reuses it because the attribute
    // offsets move instead.
    const std::vector<GLushort> indices = bench::quadIndices(kMaxQuadsPerDraw);
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    // Two bytes per GLushort index.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2),
                 indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // State set once before timing: the same texture, premultiplied blending and the program with
    // an identity matrix.
    engine::GLStateCache::bindTexture2D(texture);
    engine::GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    programState->apply(Mat4::IDENTITY);
    engine::GLStateCache::enableVertexAttribs(
        engine::GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);

    const auto start = Clock::now();
    for (long long frame = 0; frame < frames; ++frame) {
        // Depth writes are on only for the clear, so the depth buffer is really cleared while the
        // quads leave it untouched.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        for (int i = 0; i < count; ++i) {
            // Treats the quad as four consecutive vertices starting at tl.
            const V3F_C4B_T2F* source = &sprites[i].quad.tl;
            V3F_C4B_T2F* destination = &vertices[static_cast<std::size_t>(i) * 4];
            for (int c = 0; c < 4; ++c) {
                // Copies colour and texture coordinates, then overwrites the position with
                // modelView × (x, y, z, 1).
                destination[c] = source[c];
                sprites[i].modelView.transformVector(source[c].vertices.x, source[c].vertices.y,
                                                     source[c].vertices.z, 1,
                                                     &destination[c].vertices);
            }
        }
        // 24 bytes per vertex: 12 of position, 4 of colour and 8 of texture coordinates, the same
        // offsets the attribute pointers use below.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * 24),
                     vertices.data(), GL_DYNAMIC_DRAW);
        // With 20000 quads and 16384 per draw, the first draw takes 16384 quads and the second the
        // remaining 3616 from byte 16384 × 96.
        for (int first = 0; first < count; first += kMaxQuadsPerDraw) {
            const int quads = std::min(kMaxQuadsPerDraw, count - first);
            // Each part starts at its own vertex, since the indices count from 0.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24,
                                  reinterpret_cast<GLvoid*>(static_cast<std::size_t>(first) * 96));
            glVertexAttribPointer(
                1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24,
                reinterpret_cast<GLvoid*>(static_cast<std::size_t>(first) * 96 + 12));
            glVertexAttribPointer(
                2, 2, GL_FLOAT, GL_FALSE, 24,
                reinterpret_cast<GLvoid*>(static_cast<std::size_t>(first) * 96 + 16));
            // Six indices per quad, two triangles each.
            glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        // Waits for the GPU in every frame, as the renderer's frame does, so both timings include
        // the rasterising.
        glFinish();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // Unbinds before deleting, so later state-cache users do not inherit these buffers.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    return seconds;
}

void renderFrames(benchmark::State& state, Scene scene, bool vertexArrayObjects) {
    std::unique_ptr<host::GLContext> context =
        host::GLContext::create(host::RenderingAPI::OpenGLES2);
    // Without a current GLES2 context the case is skipped rather than failed.
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no GL context");
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    {
        // Made after the context is current; its scope closes before the director ends.
        Target target;
        useVertexArrayObjects(vertexArrayObjects);
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, kTargetSize, 0, kTargetSize, -1024, 1024, &projection);
        director->loadMatrix(engine::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);

        // The NO_MVP program takes vertices that are already transformed, as the baseline writes
        // them on the CPU.
        engine::GLProgramState* programState = engine::GLProgramState::getOrCreateWithGLProgramName(
            engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        const GLuint textures[2] = {makeTexture(255), makeTexture(128)};
        auto renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        auto sprites = std::make_unique<Sprite[]>(static_cast<std::size_t>(scene.quads));
        for (int i = 0; i < scene.quads; ++i) {
            initSprite(&sprites[i], i);
        }

        auto frame = [&] {
            renderer->clear();
            renderer->clearDrawStats();
            for (int i = 0; i < scene.quads; ++i) {
                // A quad's global Z picks its layer: the negative group, then the positive group,
                // then 0.
                const float z = i < scene.negativeZ                     ? -1.0f
                                : i < scene.negativeZ + scene.positiveZ ? 1.0f
                                                                        : 0.0f;
                // With a run of 100, quads 0 to 99 use textures[0], 100 to 199 use textures[1],
                // and so on, giving 100 runs for 10000 quads.
                const GLuint texture =
                    scene.textureRun > 0 ? textures[(i / scene.textureRun) % 2] : textures[0];
                Sprite& sprite = sprites[i];
                // Re-initialised each frame, as a sprite queues its command, with one quad and its
                // own model-view.
                sprite.command.init(z, texture, programState,
                                    engine::BlendFunc::ALPHA_PREMULTIPLIED, &sprite.quad, 1,
                                    sprite.modelView, 0);
                renderer->addCommand(&sprite.command);
            }
            renderer->render();
            glFinish();
        };
        // The first frame grows the queues; the steady state starts after it.
        frame();

        // Counted around each frame only, leaving out the benchmark loop's own allocations.
        long long allocations = 0;
        // Wall time over the whole loop, including the two heap counter reads in each iteration.
        const auto start = Clock::now();
        for (auto _ : state) {
            const long long before = bench::heapAllocations();
            frame();
            allocations += bench::heapAllocations() - before;
        }
        const double rendererSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        const auto frames = static_cast<double>(state.iterations());
        state.counters["quads"] = scene.quads;
        // The draw stats are cleared at the start of each frame, so this is the count of the last
        // frame.
        state.counters["draw_calls"] = renderer->getDrawnBatches();
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
        // The baseline runs afterwards for as many frames, always with textures[0].
        const double baseline = baselineSeconds(state.iterations(), sprites.get(), scene.quads,
                                                programState, textures[0]);
        // A zero baseline time gives a ratio of 0 rather than a division by zero.
        state.counters["ratio_to_baseline"] = baseline > 0 ? rendererSeconds / baseline : 0;
        // The counters are still reported when the draw count differs, but the case is marked as
        // failed.
        if (renderer->getDrawnBatches() != scene.expectedDraws) {
            state.SkipWithError("unexpected number of draw calls");
        }

        // The renderer and textures go while the context is still current and before the target is
        // destroyed.
        renderer.reset();
        for (GLuint texture : textures) {
            engine::GLStateCache::deleteTexture(texture);
        }
    }
    // Ends the director and runs one main loop, then destroys the program caches, whose programs
    // belong to this context.
    director->end();
    director->mainLoop();
    engine::GLProgramStateCache::destroyInstance();
    engine::GLProgramCache::destroyInstance();
}

// Expected draws: one per texture run or Z layer, and two for 20000 quads because they exceed one
// vertex buffer.
const Scene kOneTexture{10000, 0, 0, 0, 1};
const Scene kTextureEvery100{10000, 100, 0, 0, 100};
const Scene kThreeZLayers{10000, 0, 1000, 1000, 3};
const Scene kTwoBatches{20000, 0, 0, 0, 2};

// Each scene runs twice, with and without VAOs reported by the configuration, timed in
// milliseconds.
BENCHMARK_CAPTURE(renderFrames, OneTexture_VAO, kOneTexture, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderFrames, OneTexture_NoVAO, kOneTexture, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderFrames, TextureEvery100_VAO, kTextureEvery100, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderFrames, TextureEvery100_NoVAO, kTextureEvery100, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderFrames, ThreeZLayers_VAO, kThreeZLayers, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderFrames, ThreeZLayers_NoVAO, kThreeZLayers, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderFrames, TwentyThousand_VAO, kTwoBatches, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderFrames, TwentyThousand_NoVAO, kTwoBatches, false)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
