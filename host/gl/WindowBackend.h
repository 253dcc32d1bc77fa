#pragma once

#include <memory>
#include <string>

namespace host {

class Window;

/// What one kind of desktop window does for a windowed Window: it exists from creation to
/// destruction, shows itself when asked, feeds its input to the main run loop and gives new GL
/// contexts their display (setWindowGLDisplay) while it lives. A headless Window has none; each
/// kind is a file of its own (WindowSdl.cpp).
class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    /// Puts the window on the screen.
    virtual void show() = 0;
};

/// An SDL2 window of that size in pixels and title with an OpenGL ES 2 surface, whose events
/// reach window's views; null (with one log line) when no video driver can give one.
std::unique_ptr<WindowBackend> createSdlWindowBackend(Window& window, int width, int height,
                                                      const std::string& title);

}  // namespace host
