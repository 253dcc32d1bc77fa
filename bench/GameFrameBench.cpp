// One frame of the play screen in a fixed mid-run state (pollen at steady emission, four
// candies with their streaks, the running score, a praise word), headless at 640 x 960 on the
// software rasteriser, through the Director's main loop with glFinish. Measured side by side in
// the same run: an empty frame, and a floor frame of plain sprites that draw the same textured
// quads as the play screen (same textures, sizes, blend functions and overdraw, over the same
// white layer). Reported: microseconds per frame of each arm, ratio_game_to_floor (goal at most
// 1.5: the game frame against the empty frame plus the sprites' floor), and the heap allocations
// of a game frame (goal 0: nothing spawns, lands or scores in these frames).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/BenchApplication.h"
#include "bench/support/HeapCounter.h"
#include "bench/support/ScratchFolder.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/MotionStreak.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/GameLayer.h"
#include "host/app/Clock.h"
#include "host/gl/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

bench::BenchApplication s_application;

// Candies crawl and nothing spawns on its own: the state stays as it is set up.
const char kStillTable[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>common</key>"
    "<dict><key>defaults</key><dict>"
    "<key>start_round_time</key><real>100000</real><key>min_round_time</key><real>100000</real>"
    "<key>dx_round_time</key><real>0</real><key>dx_round_time_reset</key><real>0</real>"
    "<key>speed_dx_round_time</key><real>100000</real>"
    "<key>speed_square_1</key><real>0.5</real><key>speed_square_2</key><real>0.5</real>"
    "<key>chance_spawn</key><real>0</real><key>chance_s1_s2</key><real>50</real>"
    "<key>chance_repeat_side</key><real>0</real><key>chance_force_repeat_side</key><real>0</real>"
    "<key>difficulty</key><string>normal</string></dict></dict></dict></plist>";

void setPausedTree(engine::Node* node, bool paused) {
    if (paused) {
        node->pause();
    } else {
        node->resume();
    }
    for (engine::Node* child : node->getChildren()) {
        setPausedTree(child, paused);
    }
}

float worldScale(const engine::Node* node, bool x) {
    float scale = 1;
    for (; node != nullptr; node = node->getParent()) {
        scale *= x ? node->getScaleX() : node->getScaleY();
    }
    return scale;
}

// A plain sprite of the texture's rectangle, centred at a world point, of a world size.
void addQuad(engine::Node* floor, engine::Texture2D* texture, const engine::Rect& rect,
             const engine::Vec2& centre, float width, float height, const engine::BlendFunc& blend,
             GLubyte opacity) {
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture, rect);
    if (sprite == nullptr || rect.size.width <= 0 || rect.size.height <= 0) {
        return;
    }
    sprite->setPosition(centre);
    sprite->setScale(width / rect.size.width, height / rect.size.height);
    sprite->setBlendFunc(blend);
    sprite->setOpacity(opacity);
    floor->addChild(sprite);
}

// The floor: one plain sprite for every textured quad the play screen draws.
void addFloorOf(engine::Node* node, engine::Node* floor) {
    if (!node->isVisible()) {
        return;
    }
    if (auto* particles = dynamic_cast<engine::ParticleSystemQuad*>(node)) {
        engine::Texture2D* texture = particles->getTexture();
        const engine::Rect rect(0, 0, texture->getContentSize().width,
                                texture->getContentSize().height);
        for (int i = 0; i < particles->getParticleCount(); ++i) {
            const auto& particle = particles->getParticles()[i];
            addQuad(floor, texture, rect, particles->convertToWorldSpace(particle.position),
                    particle.size, particle.size, particles->getBlendFunc(), 255);
        }
        return;
    }
    if (auto* streak = dynamic_cast<engine::MotionStreak*>(node)) {
        engine::Texture2D* texture = streak->getTexture();
        const engine::Rect rect(0, 0, texture->getContentSize().width,
                                texture->getContentSize().height);
        // A fading ribbon 0.4 s long behind the candy.
        addQuad(floor, texture, rect, streak->convertToWorldSpace(engine::Vec2(0, 0)), 40, 2,
                streak->getBlendFunc(), 255);
        return;
    }
    if (auto* label = dynamic_cast<engine::Label*>(node)) {
        engine::TextureAtlas* atlas = label->getTextureAtlas();
        for (ssize_t i = 0; atlas != nullptr && i < atlas->getTotalQuads(); ++i) {
            const engine::V3F_C4B_T2F_Quad& quad = atlas->getQuads()[i];
            engine::Texture2D* texture = atlas->getTexture();
            const float u = quad.tl.texCoords.u * texture->getPixelsWide();
            const float v = quad.tl.texCoords.v * texture->getPixelsHigh();
            const float w = (quad.br.texCoords.u - quad.tl.texCoords.u) * texture->getPixelsWide();
            const float h = (quad.br.texCoords.v - quad.tl.texCoords.v) * texture->getPixelsHigh();
            const engine::Vec2 centre((quad.tl.vertices.x + quad.br.vertices.x) / 2,
                                      (quad.tl.vertices.y + quad.br.vertices.y) / 2);
            addQuad(floor, texture, engine::Rect(u, v, w, h), label->convertToWorldSpace(centre),
                    std::fabs(quad.br.vertices.x - quad.tl.vertices.x) * worldScale(label, true),
                    std::fabs(quad.tl.vertices.y - quad.br.vertices.y) * worldScale(label, false),
                    label->getBlendFunc(), label->getDisplayedOpacity());
        }
        return;
    }
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
        const engine::Size size = sprite->getContentSize();
        addQuad(floor, sprite->getTexture(), sprite->getTextureRect(),
                sprite->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)),
                size.width * worldScale(sprite, true), size.height * worldScale(sprite, false),
                sprite->getBlendFunc(), sprite->getDisplayedOpacity());
    }
    for (engine::Node* child : node->getChildren()) {
        addFloorOf(child, floor);
    }
}

void BM_GameFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const std::string folder = bench::freshScratchFolder("game");
    if (folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    if (FILE* table = std::fopen((folder + "/db.dic.plist").c_str(), "w")) {
        std::fputs(kStillTable, table);
        std::fclose(table);
    }

    host::Clock::setVirtual(true);
    std::unique_ptr<host::Window> window =
        host::Window::createHeadless(host::makeRect(0, 0, 640, 960));
    engine::GLViewImpl::convertAttrs();
    auto* eaglView = static_cast<CCEAGLView*>(window->addSubview(
        CCEAGLView::viewWithFrame(window->getBounds(), engine::GLViewImpl::getPixelFormat(),
                                  engine::GLViewImpl::getDepthFormat(), false, nullptr, false, 0)));
    window->layoutIfNeeded();
    engine::Director* director = engine::Director::getInstance();
    director->setGLView(engine::GLViewImpl::createWithEAGLView(eaglView));
    engine::FileUtils::getInstance()->assignSearchPaths(
        {folder + "/", "Images/mdpi", "Fonts", "Sounds", "Particle", "Defaults"});

    GameLayer* game = GameLayer::create();
    if (game == nullptr) {
        state.SkipWithError("the play screen cannot be built from the shipped resources");
        return;
    }
    auto* scene = engine::Scene::create();
    scene->addChild(game);
    auto* floor = engine::Node::create();
    scene->addChild(floor);
    director->runFirstScene(scene);

    auto frame = [director] {
        host::Clock::advanceRefreshes(1);
        director->mainLoop();
        glFinish();
    };
    // The mid-run state: four candies on their way, five eaten with the word they earned kept
    // in place, and the pollen at steady emission.
    frame();
    game->getGameField()->stopAllActions();
    for (int i = 0; i < 4; ++i) {
        game->addSquare();
    }
    for (int i = 0; i < 5; ++i) {
        game->eatCandy();
    }
    for (int i = 0; i < 600; ++i) {
        frame();
    }
    for (engine::Node* child : game->getGameField()->getChildren()) {
        if (auto* word = dynamic_cast<engine::Label*>(child)) {
            if (word != game->getScoreLabel()) {
                word->stopAllActions();
                word->setOpacity(255);
            }
        }
    }
    // The floor is made once the state is set, from what the play screen draws.
    auto* white = engine::LayerColor::create(engine::Color4B::WHITE);
    floor->addChild(white);
    addFloorOf(game, floor);

    enum class Arm { Game, Floor, Empty };
    auto show = [&](Arm arm) {
        game->setVisible(arm == Arm::Game);
        floor->setVisible(arm == Arm::Floor);
        setPausedTree(game, arm != Arm::Game);
    };
    for (Arm arm : {Arm::Game, Arm::Floor, Arm::Empty}) {
        show(arm);
        for (int i = 0; i < 10; ++i) {
            frame();
        }
    }

    double seconds[3] = {0, 0, 0};
    long long allocations = 0;
    for (auto _ : state) {
        for (Arm arm : {Arm::Game, Arm::Floor, Arm::Empty}) {
            show(arm);
            const long long before = bench::heapAllocations();
            const auto start = Clock::now();
            frame();
            seconds[static_cast<int>(arm)] +=
                std::chrono::duration<double>(Clock::now() - start).count();
            if (arm == Arm::Game) {
                allocations += bench::heapAllocations() - before;
            }
        }
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["us_game"] = seconds[0] * 1e6 / frames;
    state.counters["us_floor"] = seconds[1] * 1e6 / frames;
    state.counters["us_empty"] = seconds[2] * 1e6 / frames;
    state.counters["ratio_game_to_floor"] = seconds[0] / seconds[1];
    state.counters["allocs_per_game_frame"] = static_cast<double>(allocations) / frames;
    state.counters["floor_quads"] = static_cast<double>(floor->getChildrenCount());

    director->end();
    director->mainLoop();
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
