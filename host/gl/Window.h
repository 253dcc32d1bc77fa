#pragma once

#include <memory>
#include <string>

#include "host/gl/View.h"

namespace host {

class ViewController;
class WindowBackend;

/// The root of a view tree, shown either in an SDL2 window on the desktop (windowed) or nowhere
/// (headless). While a windowed Window exists, new GL contexts draw for its SDL window; one
/// windowed Window exists at a time.
class Window : public View {
public:
    /// A window that shows nothing; GL contexts stay headless.
    static std::unique_ptr<Window> createHeadless(const Rect& frame);
    /// An SDL2 window of the frame's size in points, with an OpenGL ES 2 surface; null (with one
    /// log line) when no video driver can give one, or when a windowed Window already exists.
    static std::unique_ptr<Window> createWindowed(const Rect& frame, const std::string& title);
    ~Window() override;

    bool isWindowed() const { return _backend != nullptr; }

    /// Shows the window and gives it a layout pass at every refresh of the main run loop.
    void makeKeyAndVisible();
    bool isKeyWindow() const { return _visible; }

    /// The controller of the window's content; the window holds it. Null until set.
    ViewController* getRootViewController() const { return _rootViewController.get(); }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    /// The view that receives text input, or null.
    View* getFirstResponder() const { return _firstResponder; }

    Window* getWindow() override { return this; }
    const char* getClassName() const override { return "UIWindow"; }

private:
    friend class View;
    explicit Window(const Rect& frame);

    View* _firstResponder = nullptr;
    bool _visible = false;
    std::shared_ptr<ViewController> _rootViewController;
    // The desktop window a windowed Window is shown in (WindowBackend); none when headless.
    std::unique_ptr<WindowBackend> _backend;
};

}  // namespace host
