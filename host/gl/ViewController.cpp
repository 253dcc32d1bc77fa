/*
 * Links at most one presented controller to each presenter: the presenter holds it by shared_ptr,
 * and the presented one points back through a raw _presenting pointer that the presenter's
 * destructor clears. Presenting calls viewDidAppear at once and queues the completion on the main
 * run loop; dismissal may be asked of either side.
 */
#include "host/gl/ViewController.h"

#include <utility>

#include "host/app/PlatformLog.h"
#include "host/app/RunLoop.h"
#include "host/gl/View.h"
#include "host/services/ServiceJournal.h"

namespace host {

ViewController::~ViewController() {
    if (_presented) {
        _presented->_presenting = nullptr;
    }
}

Rect ViewController::getViewBounds() const {
    return _view != nullptr ? _view->getBounds() : Rect{};
}

bool ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           bool animated, std::function<void()> completion) {
    // Refuses null, self, and a controller another one already presents.
    if (!controller || controller.get() == this || controller->_presenting != nullptr) {
        platformLog("presentViewController: no controller, or one already presented");
        return false;
    }
    if (_presented) {
        platformLog("presentViewController: %s already presents %s", getClassName(),
                    _presented->getClassName());
        return false;
    }
    ServiceJournal::shared().record("presentViewController",
                                    {controller->getClassName(), animated ? "animated" : ""});
    _presented = std::move(controller);
    _presented->_presenting = this;
    _presented->viewDidAppear(animated);
    if (completion) {
        RunLoop::main().addOperation(std::move(completion));
    }
    return true;
}

void ViewController::dismissViewControllerAnimated(bool animated,
                                                   std::function<void()> completion) {
    if (!_presented) {
        // Asked of a presented controller, dismissal passes to its presenter.
        if (_presenting != nullptr) {
            _presenting->dismissViewControllerAnimated(animated, std::move(completion));
        }
        return;
    }
    // The queued operation holds the dismissed controller until the completion has run, even when
    // nothing else keeps it.
    std::shared_ptr<ViewController> dismissed = std::move(_presented);
    _presented.reset();
    dismissed->_presenting = nullptr;
    ServiceJournal::shared().record("dismissViewController",
                                    {dismissed->getClassName(), animated ? "animated" : ""});
    dismissed->viewDidDisappear(animated);
    RunLoop::main().addOperation([dismissed, completion = std::move(completion)]() {
        if (completion) {
            completion();
        }
    });
}

}  // namespace host
