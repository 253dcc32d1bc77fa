/*
 * Keeps a tree of views whose parents own their children, keeps each layer's bounds in step with
 * its view's frame, and tracks the window's first responder through Window's _firstResponder,
 * clearing it when its holder is destroyed or leaves. Layout is lazy: setters mark a view,
 * layoutIfNeeded runs layoutSubviews then descends. A view reaches its window only through its
 * superview chain.
 */
#include "host/gl/View.h"

#include <algorithm>
#include <utility>

#include "host/gl/Window.h"

namespace host {

View::View(const Rect& frame) : _frame(frame) {
    _layer.setBounds(getBounds());
}

View::~View() {
    Window* window = getWindow();
    if (window && window->_firstResponder == this) {
        window->_firstResponder = nullptr;
    }
    removeAllSubviews();
}

void View::setFrame(const Rect& frame) {
    const bool resized =
        frame.size.width != _frame.size.width || frame.size.height != _frame.size.height;
    _frame = frame;
    _layer.setBounds(getBounds());
    // Only a size change marks layout; moving the origin does not.
    if (resized) {
        setNeedsLayout();
    }
}

Rect View::getBounds() const {
    return Rect{Point{0.0, 0.0}, _frame.size};
}

void View::setContentScaleFactor(double factor) {
    // Non-positive or unchanged scales are ignored and mark no layout.
    if (factor <= 0.0 || factor == _layer.getContentsScale()) {
        return;
    }
    _layer.setContentsScale(factor);
    setNeedsLayout();
}

void View::layoutIfNeeded() {
    if (_needsLayout) {
        _needsLayout = false;
        layoutSubviews();
    }
    // Descends even when this view was unmarked, since a subview may be marked.
    for (std::size_t i = 0; i < _subviews.size(); ++i) {
        _subviews[i]->layoutIfNeeded();
    }
}

bool View::becomeFirstResponder() {
    Window* window = getWindow();
    if (!window) {
        return false;
    }
    if (window->_firstResponder == this) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    View* previous = window->_firstResponder;
    // The current holder may refuse to resign, and then this view does not take over.
    if (previous && !previous->resignFirstResponder()) {
        return false;
    }
    window->_firstResponder = this;
    return true;
}

bool View::resignFirstResponder() {
    Window* window = getWindow();
    if (window && window->_firstResponder == this) {
        window->_firstResponder = nullptr;
    }
    return true;
}

bool View::isFirstResponder() const {
    Window* window = const_cast<View*>(this)->getWindow();
    return window && window->_firstResponder == this;
}

View* View::addSubview(std::unique_ptr<View> view) {
    if (!view) {
        return nullptr;
    }
    View* added = view.get();
    _subviews.push_back(std::move(view));
    added->_superview = this;
    added->setNeedsLayout();
    if (getWindow()) {
        added->notifyMovedToWindow();
    }
    return added;
}

std::unique_ptr<View> View::removeFromSuperview() {
    View* superview = _superview;
    if (!superview) {
        return nullptr;
    }
    Window* window = getWindow();
    if (window) {
        // A first responder inside the leaving subtree gives the keyboard up.
        for (View* v = window->_firstResponder; v; v = v->_superview) {
            if (v == this) {
                window->_firstResponder = nullptr;
                break;
            }
        }
    }
    auto it =
        std::find_if(superview->_subviews.begin(), superview->_subviews.end(),
                     [this](const std::unique_ptr<View>& child) { return child.get() == this; });
    // Ownership leaves the vector before its slot is erased, so the view survives and is returned.
    std::unique_ptr<View> self = std::move(*it);
    superview->_subviews.erase(it);
    _superview = nullptr;
    // window was fetched before the link was cut, so every view of the leaving subtree hears
    // didMoveToWindow.
    if (window) {
        notifyMovedToWindow();
    }
    return self;
}

Window* View::getWindow() {
    return _superview ? _superview->getWindow() : nullptr;
}

void View::notifyMovedToWindow() {
    didMoveToWindow();
    for (auto& subview : _subviews) {
        subview->notifyMovedToWindow();
    }
}

void View::removeAllSubviews() {
    while (!_subviews.empty()) {
        _subviews.back()->removeFromSuperview();
    }
}

Rect View::convertRectFromWindow(const Rect& rect) const {
    Rect converted = rect;
    for (const View* v = this; v && v->_superview; v = v->_superview) {
        converted.origin.x -= v->_frame.origin.x;
        converted.origin.y -= v->_frame.origin.y;
    }
    return converted;
}

}  // namespace host
