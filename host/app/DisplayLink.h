#pragma once

#include <functional>
#include <memory>

namespace host {

class RunLoop;

/// A timer tied to the display refresh: once added to a run loop it calls its callback every
/// frameInterval refreshes, on the run loop's thread.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    using Callback = std::function<void(DisplayLink& link)>;

    /// A new link that will call callback; null when the callback is empty.
    static std::shared_ptr<DisplayLink> create(Callback callback);
    ~DisplayLink();

    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    /// Refreshes between two callbacks; values below 1 are taken as 1.
    void setFrameInterval(int interval);
    int getFrameInterval() const { return _frameInterval; }

    /// Schedules the link; its first callback comes frameInterval refreshes later. The run loop
    /// holds a scheduled link until it is invalidated. A link is on at most one run loop; adding
    /// an invalidated link does nothing.
    void addToRunLoop(RunLoop& runLoop);

    /// Unschedules the link for good and drops the callback (with everything it captured). Safe
    /// inside the link's own callback: no further callback follows, and the callback object and
    /// the link itself live on until the running callback has returned.
    void invalidate();
    bool isValid() const { return _valid; }

private:
    friend class RunLoop;
    explicit DisplayLink(Callback callback);
    void fire();

    Callback _callback;
    int _frameInterval = 1;
    long long _lastFireRefresh = 0;
    RunLoop* _runLoop = nullptr;
    bool _valid = true;
    bool _firing = false;
};

}  // namespace host
