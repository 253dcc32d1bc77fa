/*
 * Routes each touch step to one view and keeps it there. deliver uses hitTest to pick the view for
 * a new touch and records its identity, view and last window place in _held. Each later step of
 * that identity goes to the same view through send, which converts the place into the view's own
 * points. Before any send to a held view, isInWindow checks that the view is still in the window's
 * tree.
 */
#include "host/input/InputRouter.h"

#include <algorithm>
#include <cmath>

#include "host/app/PlatformLog.h"
#include "host/gl/View.h"
#include "host/gl/Window.h"
#include "host/input/Touch.h"

namespace host {

namespace {

// Half-open test: the left and top edges belong to the rect, the right and bottom do not. So x =
// 100 misses a rect at 0 of width 100, and two side-by-side views never both claim one point.
bool contains(const Rect& rect, const Point& point) {
    return point.x >= rect.origin.x && point.y >= rect.origin.y &&
           point.x < rect.origin.x + rect.size.width && point.y < rect.origin.y + rect.size.height;
}

// Depth-first search by address over root's whole subtree. It runs for every step sent to a held
// view, so its cost grows with the tree.
bool treeContains(const View& root, const View* view) {
    if (&root == view) {
        return true;
    }
    for (const auto& subview : root.getSubviews()) {
        if (treeContains(*subview, view)) {
            return true;
        }
    }
    return false;
}

}  // namespace

InputRouter::InputRouter(Window& window) : _window(window) {}

View* InputRouter::hitTest(View& root, const Point& point) {
    // The window is the root of its own coordinates; every other view's frame is in its
    // superview's.
    const bool isWindowRoot = root.getSuperview() == nullptr;
    const Rect frame = isWindowRoot ? root.getBounds() : root.getFrame();
    if (!contains(frame, point)) {
        return nullptr;
    }
    // Moves point into root's own coordinates for its subviews: a frame at (10, 20) turns the
    // point (15, 25) into (5, 5).
    const Point local{point.x - frame.origin.x, point.y - frame.origin.y};
    const auto& subviews = root.getSubviews();
    // Walks from the last subview back, so the topmost subview that contains the point wins. When
    // none does, root itself is the result.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (View* hit = hitTest(**it, local)) {
            return hit;
        }
    }
    return &root;
}

bool InputRouter::isInWindow(const View* view) const {
    // Compares addresses only: a view that left the tree is never touched again.
    return treeContains(_window, view);
}

void InputRouter::send(View* view, TouchPhase phase, std::intptr_t identity,
                       const Point& windowPoint) {
    // A zero-size rect at the window point is converted, and its origin gives the point in the
    // view's coordinates.
    const Rect local = view->convertRectFromWindow(Rect{windowPoint, Size{}});
    const std::vector<Touch> touches{Touch{identity, local.origin}};
    switch (phase) {
        case TouchPhase::Began:
            view->touchesBegan(touches);
            break;
        case TouchPhase::Moved:
            view->touchesMoved(touches);
            break;
        case TouchPhase::Ended:
            view->touchesEnded(touches);
            break;
        case TouchPhase::Cancelled:
            view->touchesCancelled(touches);
            break;
    }
}

void InputRouter::deliver(const InputEvent& input) {
    if (input.kind == InputEvent::Kind::CancelAll) {
        cancelAll();
        return;
    }
    if (input.kind != InputEvent::Kind::Touch) {
        return;
    }
    // Checked before the held lookup, so a non-finite move of a held touch is dropped, and the
    // touch stays held at its last place.
    if (!std::isfinite(input.location.x) || !std::isfinite(input.location.y)) {
        platformLog("touch %ld dropped: its place (%g, %g) is not a number",
                    static_cast<long>(input.identity), input.location.x, input.location.y);
        return;
    }
    auto held = std::find_if(_held.begin(), _held.end(), [&input](const HeldTouch& touch) {
        return touch.identity == input.identity;
    });
    if (input.phase == TouchPhase::Began) {
        // A second begin of an identity already held is ignored; the first view keeps the touch.
        if (held != _held.end()) {
            return;
        }
        View* target = hitTest(_window, input.location);
        if (!target) {
            return;
        }
        // A view with multiple touch off that already holds a touch refuses this one. The refused
        // touch is never recorded, so its later moves and its end are dropped as unknown.
        if (!target->isMultipleTouchEnabled() &&
            std::any_of(_held.begin(), _held.end(),
                        [target](const HeldTouch& touch) { return touch.view == target; })) {
            return;
        }
        _held.push_back(HeldTouch{input.identity, target, input.location});
        send(target, TouchPhase::Began, input.identity, input.location);
        return;
    }
    if (held == _held.end()) {
        return;
    }
    View* view = held->view;
    // A move keeps the touch and its newest place for a later cancelAll. Ended and cancelled steps
    // release the touch before the send, so a handler may begin that identity anew.
    if (input.phase == TouchPhase::Moved) {
        held->location = input.location;
    } else {
        _held.erase(held);
    }
    // The touch is released even when its view has left the window; only the send is skipped.
    if (isInWindow(view)) {
        send(view, input.phase, input.identity, input.location);
    }
}

void InputRouter::cancelAll() {
    // Taken out first: a view's handler may start new touches while the old ones are cancelled.
    std::vector<HeldTouch> held;
    held.swap(_held);
    for (const HeldTouch& touch : held) {
        // Views removed from the window by earlier handlers in this loop get nothing.
        if (isInWindow(touch.view)) {
            send(touch.view, TouchPhase::Cancelled, touch.identity, touch.location);
        }
    }
}

}  // namespace host
