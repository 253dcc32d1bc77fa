#pragma once

#include <memory>
#include <vector>

#include "host/Geometry.h"
#include "host/gl/Layer.h"
#include "host/input/Touch.h"

namespace host {

class Window;

/// A rectangle of the screen with a backing layer, a place in a view tree and a part in the
/// responder chain. A superview owns its subviews.
class View {
public:
    explicit View(const Rect& frame);
    virtual ~View();

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    /// The view's rectangle in its superview's coordinates; setting it resizes the bounds.
    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame);
    /// The view's own rectangle: origin (0, 0) and the frame's size.
    Rect getBounds() const;

    /// Pixels per point of the view's drawing (also the layer's contents scale).
    double getContentScaleFactor() const { return _layer.getContentsScale(); }
    void setContentScaleFactor(double factor);

    Layer& getLayer() { return _layer; }
    const Layer& getLayer() const { return _layer; }

    /// Layout: setNeedsLayout marks the view, layoutIfNeeded calls layoutSubviews for it and its
    /// subviews when marked. The run loop lays out visible windows every refresh.
    void setNeedsLayout() { _needsLayout = true; }
    bool needsLayout() const { return _needsLayout; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    /// First responder: a view in a window may become the window's first responder when it can.
    virtual bool canBecomeFirstResponder() { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    bool isMultipleTouchEnabled() const { return _multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { _multipleTouchEnabled = enabled; }

    /// Touch phases delivered to the view under the touches; locations are in this view's points.
    virtual void touchesBegan(const std::vector<Touch>& /*touches*/) {}
    virtual void touchesMoved(const std::vector<Touch>& /*touches*/) {}
    virtual void touchesEnded(const std::vector<Touch>& /*touches*/) {}
    virtual void touchesCancelled(const std::vector<Touch>& /*touches*/) {}

    /// Adds view as the last subview (taking it out of any other superview first); returns it.
    View* addSubview(std::unique_ptr<View> view);
    /// Takes the view out of its superview and hands it back; dropping the result destroys it.
    /// Null when the view has no superview.
    std::unique_ptr<View> removeFromSuperview();
    View* getSuperview() const { return _superview; }
    const std::vector<std::unique_ptr<View>>& getSubviews() const { return _subviews; }
    /// The window at the root of the view's tree, or null.
    virtual Window* getWindow();

    /// Called after the view joined or left a window.
    virtual void didMoveToWindow() {}

    /// The name of the view's class, for look-ups by class name.
    virtual const char* getClassName() const { return "UIView"; }

    /// A rectangle given in the window's coordinates, in this view's coordinates.
    Rect convertRectFromWindow(const Rect& rect) const;

protected:
    void removeAllSubviews();

private:
    void notifyMovedToWindow();

    Rect _frame;
    Layer _layer;
    View* _superview = nullptr;
    std::vector<std::unique_ptr<View>> _subviews;
    bool _needsLayout = true;
    bool _multipleTouchEnabled = false;
};

}  // namespace host
