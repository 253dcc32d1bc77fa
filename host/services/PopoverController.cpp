/*
 * Presents the content through a private anchor controller attached to the given view. Visibility
 * then follows whether the anchor still has a controller presented, so dismissing the content
 * hides the popover without any call here.
 */
#include "host/services/PopoverController.h"

#include <cstdio>
#include <utility>

#include "host/app/PlatformLog.h"
#include "host/gl/ViewController.h"
#include "host/services/ServiceJournal.h"

namespace host {

PopoverController::PopoverController(std::shared_ptr<ViewController> content)
    : _content(std::move(content)) {}

PopoverController::~PopoverController() = default;

bool PopoverController::presentPopoverFromRect(const Rect& rect, View* view,
                                               unsigned arrowDirections, bool animated) {
    if (!_content || view == nullptr || isPopoverVisible()) {
        platformLog("presentPopoverFromRect: no content or view, or already shown");
        return false;
    }
    // For example, a rect at 10,20 of size 100 by 50 is recorded as "10,20 100x50"; snprintf
    // truncates anything longer than the buffer.
    char place[160];
    std::snprintf(place, sizeof(place), "%g,%g %gx%g", rect.origin.x, rect.origin.y,
                  rect.size.width, rect.size.height);
    ServiceJournal::shared().record("presentPopover", {place, std::to_string(arrowDirections)});
    // The popover stands between the view and its content, as a presenter of its own.
    _anchor = std::make_shared<ViewController>();
    _anchor->setView(view);
    // When presenting fails the anchor is dropped, so isPopoverVisible stays false and a later
    // call can try again, while the stored rect keeps its old value.
    if (!_anchor->presentViewController(_content, animated, nullptr)) {
        _anchor.reset();
        return false;
    }
    _rect = rect;
    return true;
}

bool PopoverController::isPopoverVisible() const {
    return _anchor && _anchor->getPresentedViewController() != nullptr;
}

}  // namespace host
