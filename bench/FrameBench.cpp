// The cost of one empty frame through the Director's main loop, headless, and the heap
// allocations it makes in the steady state (there should be none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/Director.h"
#include "engine/platform/ios/Application.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "host/Clock.h"
#include "host/Window.h"

namespace {

std::atomic<long long> g_allocations{0};

class BenchApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

BenchApplication s_application;

// A view that presents nothing: the frame's cost without the GL driver's.
class NullGLView : public engine::GLView {
public:
    NullGLView() { setFrameSize(640, 960); }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

void runFrames(benchmark::State& state) {
    engine::Director* director = engine::Director::getInstance();
    director->startAnimation();
    // Warm up, so that first-use allocations are out of the way.
    for (int i = 0; i < 10; ++i) {
        host::Clock::advanceRefreshes(1);
        director->mainLoop();
    }
    long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        host::Clock::advanceRefreshes(1);
        director->mainLoop();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames);
    director->end();
    director->mainLoop();
}

void BM_EmptyFrameEngineOnly(benchmark::State& state) {
    host::Clock::setVirtual(true);
    auto* view = new NullGLView();
    engine::Director::getInstance()->setOpenGLView(view);
    view->release();
    runFrames(state);
}
BENCHMARK(BM_EmptyFrameEngineOnly);

void BM_EmptyFrameWithPresent(benchmark::State& state) {
    host::Clock::setVirtual(true);
    std::unique_ptr<host::Window> window =
        host::Window::createHeadless(host::makeRect(0, 0, 640, 960));
    engine::GLViewImpl::convertAttrs();
    auto* eaglView = static_cast<CCEAGLView*>(window->addSubview(
        CCEAGLView::viewWithFrame(window->getBounds(), engine::GLViewImpl::getPixelFormat(),
                                  engine::GLViewImpl::getDepthFormat(), false, nullptr, false, 0)));
    window->layoutIfNeeded();
    engine::Director::getInstance()->setOpenGLView(
        engine::GLViewImpl::createWithEAGLView(eaglView));
    runFrames(state);
}
BENCHMARK(BM_EmptyFrameWithPresent);

}  // namespace

// Every form of new counts, and all of them pair with the matching delete.
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

BENCHMARK_MAIN();
