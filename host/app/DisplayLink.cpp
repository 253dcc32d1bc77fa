#include "host/app/DisplayLink.h"

#include <utility>

#include "host/app/RunLoop.h"

namespace host {

std::shared_ptr<DisplayLink> DisplayLink::create(Callback callback) {
    if (!callback) {
        return nullptr;
    }
    return std::shared_ptr<DisplayLink>(new DisplayLink(std::move(callback)));
}

DisplayLink::DisplayLink(Callback callback) : _callback(std::move(callback)) {}

DisplayLink::~DisplayLink() = default;

void DisplayLink::setFrameInterval(int interval) {
    _frameInterval = interval < 1 ? 1 : interval;
}

void DisplayLink::addToRunLoop(RunLoop& runLoop) {
    if (!_valid || _runLoop) {
        return;
    }
    _runLoop = &runLoop;
    _lastFireRefresh = runLoop.getRefreshCount();
    runLoop.addDisplayLink(shared_from_this());
}

void DisplayLink::invalidate() {
    if (!_valid) {
        return;
    }
    _valid = false;
    // The run loop holds the link while it fires, so removing it here cannot free it early.
    if (_runLoop) {
        RunLoop* runLoop = _runLoop;
        _runLoop = nullptr;
        runLoop->removeDisplayLink(this);
    }
    if (!_firing) {
        _callback = nullptr;
    }
}

void DisplayLink::fire() {
    _firing = true;
    _callback(*this);
    _firing = false;
    // Invalidated by its own callback: the callback could not be dropped while it ran.
    if (!_valid) {
        _callback = nullptr;
    }
}

}  // namespace host
