#pragma once

#include <any>
#include <functional>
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
/// observers of their name.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    /// observer identifies the registration for removeObserver.
    void addObserver(const void* observer, const std::string& name, Handler handler);
    /// Drops every registration of observer; safe inside a handler.
    void removeObserver(const void* observer);
    void postNotification(const Notification& notification);

private:
    struct Entry {
        const void* observer;
        std::string name;
        Handler handler;
        bool removed;
    };
    std::vector<Entry> _entries;
    int _posting = 0;
};

}  // namespace host
