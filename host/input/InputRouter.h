#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/input/InputEvent.h"

namespace host {

class View;
class Window;

/// Hands a window's touch input to its views. A touch goes to the deepest view under the place
/// where it began and stays with that view until it ends or is cancelled; its locations reach
/// the view in the view's own points. A view with multiple touch off gets only its first touch
/// until that one lifts; the others are dropped for their whole life.
class InputRouter {
public:
    explicit InputRouter(Window& window);

    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    /// Delivers one input step. Steps for touches that are not held (never began, dropped, or
    /// ended already), a second begin of a held touch and places that are not finite numbers are
    /// skipped; the last with a log line.
    void deliver(const InputEvent& input);

    /// Cancels every held touch at once, each at its last place.
    void cancelAll();

    std::size_t getHeldTouchCount() const { return _held.size(); }

    /// The deepest view of the tree under root that contains point (in root's superview's
    /// coordinates, or the window's for a window); later subviews lie above earlier ones. Null
    /// when the point lies outside root.
    static View* hitTest(View& root, const Point& point);

private:
    struct HeldTouch {
        std::intptr_t identity;
        View* view;
        Point location;
    };

    bool isInWindow(const View* view) const;
    void send(View* view, TouchPhase phase, std::intptr_t identity, const Point& windowPoint);

    Window& _window;
    std::vector<HeldTouch> _held;
};

}  // namespace host
