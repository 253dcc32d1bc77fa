#pragma once

#include <atomic>
#include <memory>

namespace host {
class DisplayLink;
}

/// The frame driver: owns the display link and calls the Director's main loop from it, once
/// every `interval` display refreshes.
class CCDirectorCaller {
public:
    static CCDirectorCaller* sharedDirectorCaller();
    /// Stops the frame driver and forgets the shared instance.
    static void destroy();

    void startMainLoop();
    void stopMainLoop();
    void setAnimationInterval(double intervalInSeconds);
    void doCaller();

    int interval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    /// The scheduled display link, or null.
    host::DisplayLink* displayLink() const { return _displayLink.get(); }

    ~CCDirectorCaller();

private:
    CCDirectorCaller() = default;

    std::shared_ptr<host::DisplayLink> _displayLink;
    std::atomic<int> _interval{1};
};
