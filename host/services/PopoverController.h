#pragma once

#include <memory>

#include "host/Geometry.h"

namespace host {

class View;
class ViewController;

/// Shows a controller in a popover on a pad, pointing at a rectangle of a view. The popover holds
/// its content controller while it lives.
class PopoverController {
public:
    /// Arrow directions: up 1, down 2, left 4, right 8; any is 15.
    static constexpr unsigned kArrowDirectionAny = 15;

    explicit PopoverController(std::shared_ptr<ViewController> content);
    ~PopoverController();

    PopoverController(const PopoverController&) = delete;
    PopoverController& operator=(const PopoverController&) = delete;

    ViewController* getContentViewController() const { return _content.get(); }

    /// Shows the content pointing at rect (in view's coordinates); records "presentPopover" with
    /// the rectangle and the arrow directions in the service journal. False (with a log line)
    /// without content or view, or while already shown.
    bool presentPopoverFromRect(const Rect& rect, View* view, unsigned arrowDirections,
                                bool animated);
    /// Shown and its content not dismissed.
    bool isPopoverVisible() const;
    const Rect& getPresentedRect() const { return _rect; }

private:
    std::shared_ptr<ViewController> _content;
    std::shared_ptr<ViewController> _anchor;
    Rect _rect;
};

}  // namespace host
