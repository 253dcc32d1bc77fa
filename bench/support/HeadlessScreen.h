#pragma once

#include <memory>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "host/Geometry.h"
#include "host/gl/Window.h"

namespace bench {

/// A headless window of the given size holding the game's GL view, made as the game makes it,
/// with the view handed to the Director. The window is returned because it must outlive every
/// frame drawn on it.
inline std::unique_ptr<host::Window> openHeadlessScreen(double width, double height) {
    std::unique_ptr<host::Window> window =
        host::Window::createHeadless(host::makeRect(0, 0, width, height));
    engine::GLViewImpl::convertAttrs();
    auto* eaglView = static_cast<CCEAGLView*>(window->addSubview(
        CCEAGLView::viewWithFrame(window->getBounds(), engine::GLViewImpl::getPixelFormat(),
                                  engine::GLViewImpl::getDepthFormat(), false, nullptr, false, 0)));
    window->layoutIfNeeded();
    engine::Director::getInstance()->setGLView(engine::GLViewImpl::createWithEAGLView(eaglView));
    return window;
}

/// Ends the Director, runs the loop once more so that the end takes effect, and empties the
/// autorelease pool, so that the next benchmark of the program starts from nothing.
inline void closeDirector() {
    engine::Director* director = engine::Director::getInstance();
    director->end();
    director->mainLoop();
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace bench
