#include "host/gl/Window.h"

#include <cmath>
#include <utility>

#include "host/app/PlatformLog.h"
#include "host/app/RunLoop.h"
#include "host/gl/GLContextBackend.h"
#include "host/gl/ViewController.h"
#include "host/gl/WindowBackend.h"

namespace host {

Window::Window(const Rect& frame) : View(frame) {}

std::unique_ptr<Window> Window::createHeadless(const Rect& frame) {
    return std::unique_ptr<Window>(new Window(frame));
}

std::unique_ptr<Window> Window::createWindowed(const Rect& frame, const std::string& title) {
    if (windowGLDisplay()) {
        platformLog("a windowed window exists already");
        return nullptr;
    }
    const int width = static_cast<int>(std::lround(frame.size.width));
    const int height = static_cast<int>(std::lround(frame.size.height));
    if (width <= 0 || height <= 0) {
        platformLog("a window needs a size (%dx%d)", width, height);
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window(frame));
    window->_backend = createSdlWindowBackend(*window, width, height, title);
    if (!window->_backend) {
        return nullptr;
    }
    return window;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    _rootViewController = std::move(controller);
}

Window::~Window() {
    // The controllers let go of the views they manage before the views go.
    _rootViewController.reset();
    // The views (and the GL contexts they own) go first, while the desktop window is still there.
    removeAllSubviews();
    RunLoop::main().removeWindow(this);
    _backend.reset();
}

void Window::makeKeyAndVisible() {
    if (_visible) {
        return;
    }
    _visible = true;
    if (_backend) {
        _backend->show();
    }
    RunLoop::main().addWindow(this);
}

}  // namespace host
