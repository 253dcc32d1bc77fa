#include "host/app/RunLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "host/app/Clock.h"
#include "host/app/DisplayLink.h"
#include "host/gl/Window.h"

namespace host {

RunLoop& RunLoop::main() {
    // Never destroyed: any thread may add work for it, threads left to finish on their own among
    // them, and those may still be adding while the process exits.
    static RunLoop& instance = *new RunLoop();
    return instance;
}

bool RunLoop::isMainThread() {
    // The first thread is the one whose thread id is the process id.
    return syscall(SYS_gettid) == getpid();
}

void RunLoop::addOperation(std::function<void()> operation) {
    if (!operation) {
        return;
    }
    _operations.add(std::move(operation));
}

void RunLoop::drainOperations() {
    _operations.runWaiting();
}

void RunLoop::setInputPump(std::function<void()> pump) {
    _inputPump = std::move(pump);
}

void RunLoop::addWindow(Window* window) {
    if (window && std::find(_windows.begin(), _windows.end(), window) == _windows.end()) {
        _windows.push_back(window);
    }
}

void RunLoop::removeWindow(Window* window) {
    _windows.erase(std::remove(_windows.begin(), _windows.end(), window), _windows.end());
}

void RunLoop::addDisplayLink(const std::shared_ptr<DisplayLink>& link) {
    _links.push_back(link);
}

void RunLoop::removeDisplayLink(DisplayLink* link) {
    _links.erase(std::remove_if(_links.begin(), _links.end(),
                                [link](const std::shared_ptr<DisplayLink>& scheduled) {
                                    return scheduled.get() == link;
                                }),
                 _links.end());
}

std::size_t RunLoop::getDisplayLinkCount() const {
    return _links.size();
}

void RunLoop::runOneRefresh() {
    ++_refreshCount;
    if (_inputPump) {
        _inputPump();
    }
    drainOperations();
    for (std::size_t i = 0; i < _windows.size(); ++i) {
        _windows[i]->layoutIfNeeded();
    }
    // The links due this refresh are chosen first and held: a callback may invalidate or add
    // links (its own among them), and those added now wait their full interval.
    // The list's storage is kept from refresh to refresh, so a steady frame allocates nothing.
    std::vector<std::shared_ptr<DisplayLink>> due;
    due.swap(_dueLinks);
    for (const auto& link : _links) {
        if (_refreshCount - link->_lastFireRefresh >= link->_frameInterval) {
            due.push_back(link);
        }
    }
    for (const auto& link : due) {
        if (link->isValid() && link->_runLoop == this) {
            link->_lastFireRefresh = _refreshCount;
            link->fire();
        }
    }
    due.clear();
    _dueLinks.swap(due);
}

long long RunLoop::runRefreshes(long long n) {
    long long run = 0;
    while (run < n && !consumeStopRequest()) {
        Clock::advanceRefreshes(1);
        runOneRefresh();
        ++run;
    }
    return run;
}

void RunLoop::run() {
    using SteadyClock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(1.0 / Clock::kRefreshesPerSecond));
    auto next = SteadyClock::now();
    while (!consumeStopRequest()) {
        if (Clock::isVirtual()) {
            Clock::advanceRefreshes(1);
        }
        runOneRefresh();
        next += period;
        const auto now = SteadyClock::now();
        if (next < now) {
            // Late refreshes are dropped rather than run back to back.
            next = now;
        } else {
            std::this_thread::sleep_until(next);
        }
    }
}

void RunLoop::stop() {
    _stopRequested.store(true);
}

bool RunLoop::consumeStopRequest() {
    return _stopRequested.exchange(false);
}

}  // namespace host
