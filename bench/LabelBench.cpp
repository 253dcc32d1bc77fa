// The game's running score: a TrueType label (DejaVu Sans 70) whose text changes every frame
// through one to four digits, against the same number of sprite quads changed in a sprite batch
// node, both through the whole frame loop, headless on a 640 × 960 surface. After a warm-up that
// has every digit in the glyph atlas, each iteration measures one frame of each arm side by side.
// Reported: time per frame of each arm and their ratio (goal at most 2), the draw calls of the
// label frame (one custom command: one draw call), and the glyph renders and texture uploads of
// the steady state (both must be 0).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchApplication.h"
#include "bench/support/BenchTextures.h"
#include "bench/support/HeadlessScreen.h"
#include "engine/core/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "host/app/Clock.h"
#include "host/gl/Window.h"

namespace {

std::atomic<long long> g_glyphRenders{0};
std::atomic<long long> g_textureUploads{0};

using Clock = std::chrono::steady_clock;

constexpr float kWidth = 640;
constexpr float kHeight = 960;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bench::BenchApplication s_application;

void BM_RunningScore(benchmark::State& state) {
    host::Clock::setVirtual(true);
    std::unique_ptr<host::Window> window = bench::openHeadlessScreen(kWidth, kHeight);
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();

    auto* scene = engine::Scene::create();
    engine::Label* score =
        engine::Label::createWithTTF("0", kFont, 70, engine::Size(100, 50),
                                     engine::TextHAlignment::RIGHT, engine::TextVAlignment::CENTER);
    if (score == nullptr) {
        state.SkipWithError("the font is missing: run tools/setup");
        return;
    }
    score->setPosition(500, 900);
    scene->addChild(score);

    engine::Texture2D* texture = bench::whiteTexture(64);
    auto* batch = engine::SpriteBatchNode::createWithTexture(texture, 4);
    std::vector<engine::Sprite*> digits;
    for (int i = 0; i < 4; ++i) {
        engine::Sprite* sprite =
            engine::Sprite::createWithTexture(texture, engine::Rect(0, 0, 8, 8));
        sprite->setPosition(400 + 40.0f * i, 900);
        batch->addChild(sprite);
        digits.push_back(sprite);
    }
    scene->addChild(batch);
    director->runFirstScene(scene);

    auto frame = [&] {
        host::Clock::advanceRefreshes(1);
        director->mainLoop();
        glFinish();
    };
    auto show = [&](bool label) {
        score->setVisible(label);
        batch->setVisible(!label);
    };
    // Warm-up: every digit reaches the atlas, every queue its size.
    show(true);
    for (int value : {1234567890, 98765, 0}) {
        score->setString(std::to_string(value));
        frame();
    }
    show(false);
    frame();

    double labelSeconds = 0;
    double batchSeconds = 0;
    unsigned int labelDraws = 0;
    long long renders = 0;
    long long uploads = 0;
    int value = 1;
    for (auto _ : state) {
        value = value * 7 % 9973;
        const std::string text = std::to_string(value);

        show(true);
        const long long rendersBefore = g_glyphRenders.load();
        const long long uploadsBefore = g_textureUploads.load();
        auto start = Clock::now();
        score->setString(text);
        frame();
        labelSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        labelDraws = renderer->getDrawnBatches();
        renders += g_glyphRenders.load() - rendersBefore;
        uploads += g_textureUploads.load() - uploadsBefore;

        show(false);
        start = Clock::now();
        for (std::size_t i = 0; i < digits.size(); ++i) {
            const float u = static_cast<float>((value + static_cast<int>(i)) % 8) * 8;
            digits[i]->setTextureRect(engine::Rect(u, 0, 8, 8));
            digits[i]->setVisible(i < text.size());
        }
        frame();
        batchSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }

    const double frames = static_cast<double>(state.iterations());
    state.counters["us_per_frame_label"] = labelSeconds * 1e6 / frames;
    state.counters["us_per_frame_batch"] = batchSeconds * 1e6 / frames;
    state.counters["ratio_label_to_batch"] = labelSeconds / batchSeconds;
    state.counters["draw_calls_label"] = labelDraws;
    state.counters["steady_glyph_renders"] = static_cast<double>(renders);
    state.counters["steady_texture_uploads"] = static_cast<double>(uploads);
    if (labelDraws != 1) {
        state.SkipWithError("the label took other than one draw call");
    } else if (renders != 0 || uploads != 0) {
        state.SkipWithError("the steady state rendered glyphs or uploaded texture rows");
    }

    bench::closeDirector();
}
BENCHMARK(BM_RunningScore)->Unit(benchmark::kMicrosecond);

}  // namespace

// Glyph renders and texture uploads: the executable's definitions come before the libraries',
// which they call.
extern "C" {
FT_Error FT_Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode mode) {
    using Function = FT_Error (*)(FT_GlyphSlot, FT_Render_Mode);
    static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "FT_Render_Glyph"));
    ++g_glyphRenders;
    return next(slot, mode);
}
void GL_APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                 GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 const void* pixels) {
    using Function = void(GL_APIENTRY*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum,
                                        GLenum, const void*);
    static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "glTexSubImage2D"));
    ++g_textureUploads;
    next(target, level, xoffset, yoffset, width, height, format, type, pixels);
}
}

BENCHMARK_MAIN();
