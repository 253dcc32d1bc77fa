#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "host/app/FunctionQueue.h"

namespace host {

class DisplayLink;
class Window;

/// The main thread's run loop. Each display refresh it pumps input, runs the operations queued
/// for the main thread, lays out the visible windows, and fires every scheduled display link
/// whose interval has come round. One refresh counter drives all links.
///
/// Threads: addOperation and stop may be called from any thread; everything else belongs to the
/// main thread.
class RunLoop {
public:
    /// The main run loop (process-wide). It is never destroyed, so a thread still running while
    /// the process exits may go on adding operations (which then never run).
    static RunLoop& main();
    /// Whether the calling thread is the main thread: the process's first thread, which runs main
    /// and the main run loop.
    static bool isMainThread();

    /// Queues work for the main thread; callable from any thread. Runs at the next refresh; when
    /// one operation throws out of the refresh, those queued after it run at the following one.
    void addOperation(std::function<void()> operation);

    /// Runs n refreshes at once, without sleeping, advancing the virtual clock by one refresh
    /// each (headless runs and tests). Returns the number run: fewer when stop was called.
    long long runRefreshes(long long n);

    /// Runs refreshes at 60 per second on the real clock until stop is called (windowed runs).
    void run();

    /// Makes run (or runRefreshes) return before the next refresh; a request made while neither
    /// runs ends the next one before its first refresh. Callable from any thread.
    void stop();

    /// Refreshes run since the process started.
    long long getRefreshCount() const { return _refreshCount; }

    /// Display links now scheduled.
    std::size_t getDisplayLinkCount() const;

    /// A hook that pumps platform input once per refresh (the windowed Window installs one).
    void setInputPump(std::function<void()> pump);

    /// Windows whose views get a layout pass every refresh (Window::makeKeyAndVisible).
    void addWindow(Window* window);
    void removeWindow(Window* window);

    /// One refresh: input, queued operations, layout, display links.
    void runOneRefresh();

private:
    friend class DisplayLink;
    RunLoop() = default;

    void addDisplayLink(const std::shared_ptr<DisplayLink>& link);
    void removeDisplayLink(DisplayLink* link);
    void drainOperations();
    bool consumeStopRequest();

    std::vector<std::shared_ptr<DisplayLink>> _links;
    std::vector<std::shared_ptr<DisplayLink>> _dueLinks;
    std::vector<Window*> _windows;
    std::function<void()> _inputPump;
    FunctionQueue _operations;
    long long _refreshCount = 0;
    std::atomic<bool> _stopRequested{false};
};

}  // namespace host
