// Two emitters of one 4 × 4 texture with 8,000 live particles each, in gravity mode with radial
// and tangential acceleration and spinning particles, headless on a 640 × 960 surface. Each
// iteration measures, side by side, so that a shared and noisy machine shifts them alike:
// - update: both emitters' update for one frame step, with every quad written; the emitters
//   are invisible while measured, so the GL upload that follows a visible update is left out;
// - baseline: a plain loop doing the same arithmetic on a packed array of the same records
//   (gravity, radial and tangential acceleration, colour, size and spin, the free-position
//   transform, and the turned quad with its colour bytes), once per emitter;
// - frame: one frame of the Director's loop with both emitters visible (update, upload, draw).
// Reported: time per particle of update and baseline, the ratio update / baseline (goal at most
// 2), draw calls per frame (the benchmark fails unless both emitters are drawn with one), and
// the heap allocations of the measured updates and frames (the benchmark fails unless 0).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchApplication.h"
#include "bench/support/BenchTextures.h"
#include "bench/support/HeadlessScreen.h"
#include "bench/support/HeapCounter.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/Timing.h"
#include "engine/core/Director.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "host/app/Clock.h"
#include "host/gl/Window.h"

namespace {

using engine::Particle;
using engine::ParticleSystemQuad;
using engine::V3F_C4B_T2F_Quad;
using engine::Vec2;

constexpr float kWidth = 640;
constexpr float kHeight = 960;
constexpr int kParticles = 8000;
constexpr float kStep = 1.0f / 60;

bench::BenchApplication s_application;

// Lives long enough that no particle dies while measured, so every frame updates them all.
const char* const kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><integer>8000</integer>
<key>particleLifespan</key><real>100000</real>
<key>duration</key><real>-1</real>
<key>emitterType</key><integer>0</integer>
<key>blendFuncSource</key><integer>1</integer>
<key>blendFuncDestination</key><integer>771</integer>
<key>angle</key><real>90</real><key>angleVariance</key><real>180</real>
<key>speed</key><real>20</real><key>speedVariance</key><real>10</real>
<key>gravityx</key><real>0</real><key>gravityy</key><real>-1</real>
<key>radialAcceleration</key><real>-2</real><key>radialAccelVariance</key><real>1</real>
<key>tangentialAcceleration</key><real>3</real><key>tangentialAccelVariance</key><real>1</real>
<key>startParticleSize</key><real>4</real><key>finishParticleSize</key><real>2</real>
<key>rotationStart</key><real>10</real><key>rotationEnd</key><real>720</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.8</real>
<key>startColorBlue</key><real>0.3</real><key>startColorAlpha</key><real>1</real>
<key>finishColorRed</key><real>0.5</real><key>finishColorAlpha</key><real>0.2</real>
</dict></plist>
)";

GLubyte toByte(float value) {
    return value > 0.0f ? (value < 255.0f ? static_cast<GLubyte>(value) : 255) : 0;
}

// The same arithmetic as an emitter's update on free-positioned particles in gravity mode, on a
// packed array: no virtual call, no life bookkeeping beyond the subtraction.
void baselineUpdate(std::vector<Particle>& particles, std::vector<V3F_C4B_T2F_Quad>& quads,
                    const engine::Mat4& worldToNode, const Vec2& current, const Vec2& gravity,
                    float dt) {
    engine::Vec3 here;
    worldToNode.transformVector(current.x, current.y, 0, 1, &here);
    for (size_t i = 0; i < particles.size(); ++i) {
        Particle& p = particles[i];
        p.timeToLive -= dt;
        Vec2 radial;
        if (p.position.x != 0 || p.position.y != 0) {
            radial = p.position.getNormalized();
        }
        const Vec2 tangential(-radial.y, radial.x);
        p.direction.x +=
            (gravity.x + radial.x * p.radialAccel + tangential.x * p.tangentialAccel) * dt;
        p.direction.y +=
            (gravity.y + radial.y * p.radialAccel + tangential.y * p.tangentialAccel) * dt;
        p.position.x += p.direction.x * dt;
        p.position.y += p.direction.y * dt;
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;

        engine::Vec3 start;
        worldToNode.transformVector(p.startPosition.x, p.startPosition.y, 0, 1, &start);
        const float x = p.position.x - (here.x - start.x);
        const float y = p.position.y - (here.y - start.y);

        V3F_C4B_T2F_Quad& quad = quads[i];
        const engine::Color4B colour(toByte(p.color.r * p.color.a * 255),
                                     toByte(p.color.g * p.color.a * 255),
                                     toByte(p.color.b * p.color.a * 255), toByte(p.color.a * 255));
        quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = colour;
        const float h = p.size / 2;
        const float r = -p.rotation * 0.017453292f;
        const float c = std::cos(r);
        const float s = std::sin(r);
        quad.bl.vertices.x = -h * c + h * s + x;
        quad.bl.vertices.y = -h * s - h * c + y;
        quad.br.vertices.x = h * c + h * s + x;
        quad.br.vertices.y = h * s - h * c + y;
        quad.tr.vertices.x = h * c - h * s + x;
        quad.tr.vertices.y = h * s + h * c + y;
        quad.tl.vertices.x = -h * c - h * s + x;
        quad.tl.vertices.y = -h * s + h * c + y;
    }
}

void BM_Particles(benchmark::State& state) {
    host::Clock::setVirtual(true);
    std::unique_ptr<host::Window> window = bench::openHeadlessScreen(kWidth, kHeight);
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();

    if (bench::scratchFolder().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string listPath = bench::scratchFolder() + "/fountain.plist";
    if (FILE* file = std::fopen(listPath.c_str(), "w")) {
        std::fputs(kList, file);
        std::fclose(file);
    }

    engine::Texture2D* texture = bench::whiteTexture(4);
    auto* scene = engine::Scene::create();
    std::srand(3);
    std::vector<ParticleSystemQuad*> emitters;
    for (int i = 0; i < 2; ++i) {
        ParticleSystemQuad* emitter = ParticleSystemQuad::create(listPath);
        if (emitter == nullptr) {
            state.SkipWithError("the particle list did not load");
            return;
        }
        emitter->setTexture(texture);
        emitter->setPosition(kWidth * (i + 1) / 3, kHeight / 2);
        while (emitter->addParticle()) {
        }
        scene->addChild(emitter);
        emitters.push_back(emitter);
    }

    // The baseline's records are copies of the emitters' own.
    std::vector<std::vector<Particle>> records;
    std::vector<std::vector<V3F_C4B_T2F_Quad>> quads;
    for (ParticleSystemQuad* emitter : emitters) {
        const Particle* first = emitter->getParticles();
        records.emplace_back(first, first + emitter->getParticleCount());
        quads.emplace_back(records.back().size());
    }

    director->runFirstScene(scene);
    auto frame = [&] {
        host::Clock::advanceRefreshes(1);
        director->mainLoop();
        glFinish();
    };
    auto show = [&](bool visible) {
        for (ParticleSystemQuad* emitter : emitters) {
            emitter->setVisible(visible);
        }
    };
    // The first frames grow the render queue; the steady state starts after them.
    frame();
    frame();

    bench::Timing update, base, frames;
    unsigned int draws = 0;
    for (auto _ : state) {
        show(false);
        update.measure([&] {
            for (ParticleSystemQuad* emitter : emitters) {
                emitter->update(kStep);
            }
        });
        base.measure([&] {
            for (size_t i = 0; i < emitters.size(); ++i) {
                ParticleSystemQuad* emitter = emitters[i];
                baselineUpdate(records[i], quads[i], emitter->getWorldToNodeTransform(),
                               emitter->convertToWorldSpace(Vec2()), emitter->getGravity(), kStep);
            }
        });
        benchmark::DoNotOptimize(quads.data());
        show(true);
        frames.measure(frame);
        draws = renderer->getDrawnBatches();
    }

    int live = 0;
    for (ParticleSystemQuad* emitter : emitters) {
        live += emitter->getParticleCount();
    }
    const double perParticle = 1e9 / (static_cast<double>(state.iterations()) * 2 * kParticles);
    state.counters["live_particles"] = live;
    state.counters["draw_calls"] = draws;
    state.counters["ns_per_particle_update"] = update.seconds * perParticle;
    state.counters["ns_per_particle_baseline"] = base.seconds * perParticle;
    state.counters["ns_per_particle_frame"] = frames.seconds * perParticle;
    state.counters["ratio_update_to_baseline"] = update.seconds / base.seconds;
    state.counters["allocs_update"] = static_cast<double>(update.allocations);
    state.counters["allocs_frame"] = static_cast<double>(frames.allocations);
    if (live != 2 * kParticles) {
        state.SkipWithError("particles died while measured");
    } else if (draws != 1) {
        state.SkipWithError("the two emitters took other than one draw call");
    } else if (update.allocations + frames.allocations != 0) {
        state.SkipWithError("a frame of particles allocated on the heap");
    }

    bench::closeDirector();
    std::remove(listPath.c_str());
}
BENCHMARK(BM_Particles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
