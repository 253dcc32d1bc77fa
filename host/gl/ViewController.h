#pragma once

#include <functional>
#include <memory>

#include "host/Geometry.h"

namespace host {

class View;

/// Manages one view of a window's tree and presents other controllers modally over it. The view
/// belongs to the view tree, not to the controller; a presenting controller holds the controller
/// it presents. Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController() = default;
    virtual ~ViewController();

    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    View* getView() const { return _view; }
    void setView(View* view) { _view = view; }
    /// The view's bounds; an empty rectangle without a view.
    Rect getViewBounds() const;

    bool wantsFullScreenLayout() const { return _wantsFullScreenLayout; }
    void setWantsFullScreenLayout(bool wants) { _wantsFullScreenLayout = wants; }

    /// 0 is the platform's default (cover vertical).
    int getModalTransitionStyle() const { return _modalTransitionStyle; }
    void setModalTransitionStyle(int style) { _modalTransitionStyle = style; }

    /// Presents controller over this one at once and runs completion (when set) on the main run
    /// loop's next turn. A controller that is null, already presented, or offered while this one
    /// presents another is refused with a log line, and completion does not run.
    bool presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion);
    /// Dismisses the controller this one presents or, when it presents none, this one from its
    /// presenter. The dismissed controller is let go on the next turn, after completion, so a
    /// controller may ask for its own dismissal from inside one of its calls.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion);

    ViewController* getPresentedViewController() const { return _presented.get(); }
    ViewController* getPresentingViewController() const { return _presenting; }

    virtual const char* getClassName() const { return "UIViewController"; }

protected:
    /// Called once the controller is on screen (presented) and after it left.
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

private:
    View* _view = nullptr;
    std::shared_ptr<ViewController> _presented;
    ViewController* _presenting = nullptr;
    bool _wantsFullScreenLayout = false;
    int _modalTransitionStyle = 0;
};

}  // namespace host
