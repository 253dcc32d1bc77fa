#pragma once

#include <any>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/Geometry.h"

namespace host {

/// Names of the keyboard notifications; their userInfo is a KeyboardInfo.
inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";

/// What a keyboard notification carries: the keyboard's frames before and after its move, in
/// window coordinates, and the duration of the move.
struct KeyboardInfo {
    Rect frameBegin;
    Rect frameEnd;
    double animationDuration = 0.0;
};

struct Notification {
    std::string name;
    const void* object = nullptr;
    std::any userInfo;
};

/// Delivers posted notifications, synchronously and in the order observers were added, to the
/// observers of their name. Any thread may post, add and remove; a handler runs on the posting
/// thread, with no lock of the center held, so it may post, add and remove in turn.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    /// observer identifies the registration for removeObserver. The observer hears posts that
    /// begin after this returns.
    void addObserver(const void* observer, const std::string& name, Handler handler);
    /// Drops every registration of observer. When it returns, the observer is not called again
    /// and none of its calls runs any more, other than those further up the calling thread's own
    /// stack (a handler removing itself), which finish undisturbed.
    void removeObserver(const void* observer);
    void postNotification(const Notification& notification);

private:
    struct Registration;

    std::mutex _mutex;
    /// Signalled whenever a handler's call ends.
    std::condition_variable _callEnded;
    std::vector<std::shared_ptr<Registration>> _registrations;
};

}  // namespace host
