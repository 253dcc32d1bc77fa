#include "engine/platform/ios/CCDirectorCaller.h"

#include <cmath>

#include "engine/core/Director.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLView.h"
#include "host/app/DisplayLink.h"
#include "host/app/RunLoop.h"
#include "host/gl/GLContext.h"

namespace {
CCDirectorCaller* s_sharedDirectorCaller = nullptr;
constexpr double kRefreshesPerSecond = 60.0;
}  // namespace

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
    if (s_sharedDirectorCaller == nullptr) {
        s_sharedDirectorCaller = new CCDirectorCaller();
    }
    return s_sharedDirectorCaller;
}

void CCDirectorCaller::destroy() {
    if (s_sharedDirectorCaller != nullptr) {
        s_sharedDirectorCaller->stopMainLoop();
        delete s_sharedDirectorCaller;
        s_sharedDirectorCaller = nullptr;
    }
}

CCDirectorCaller::~CCDirectorCaller() {
    stopMainLoop();
}

void CCDirectorCaller::startMainLoop() {
    // Exactly one display link is ever scheduled: the previous one goes first.
    stopMainLoop();
    // The link may outlive this caller inside its own callback (a purge destroys the caller), so
    // the callback reaches the caller only through the shared instance.
    _displayLink = host::DisplayLink::create([](host::DisplayLink&) {
        if (s_sharedDirectorCaller != nullptr) {
            s_sharedDirectorCaller->doCaller();
        }
    });
    _displayLink->setFrameInterval(_interval);
    _displayLink->addToRunLoop(host::RunLoop::main());
}

void CCDirectorCaller::stopMainLoop() {
    if (_displayLink != nullptr) {
        _displayLink->invalidate();
        _displayLink.reset();
    }
}

void CCDirectorCaller::setAnimationInterval(double intervalInSeconds) {
    // Refreshes between frames, truncated (1/60 s gives 1, 0.25 s gives 15); never below 1, and an
    // interval that is not a finite positive number keeps the current one.
    if (std::isfinite(intervalInSeconds) && intervalInSeconds > 0) {
        double refreshes = intervalInSeconds * kRefreshesPerSecond;
        _interval = refreshes < 1.0 ? 1 : refreshes > 1e6 ? 1000000 : static_cast<int>(refreshes);
    }
    startMainLoop();
}

void CCDirectorCaller::doCaller() {
    engine::Director* director = engine::Director::getInstance();
    if (engine::GLView* glview = director->getOpenGLView()) {
        auto* eaglview = static_cast<CCEAGLView*>(glview->getEAGLView());
        if (eaglview != nullptr) {
            host::GLContext::setCurrentContext(eaglview->context());
        }
    }
    director->mainLoop();
}
