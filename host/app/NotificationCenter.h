#pragma once

#include <any>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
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
/// thread, with no lock of the center held, so it may post, add and remove in turn. A handler
/// that throws ends its call as a return would; the exception leaves postNotification, and the
/// observers after it do not hear that post.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    /// observer identifies the registration for removeObserver. The observer hears posts that
    /// begin after this returns.
    void addObserver(const void* observer, const std::string& name, Handler handler);
    /// Drops every registration of observer; no call of it begins after this returns. Calls
    /// already running are waited for, also those of registrations taken out before (by the
    /// handler removing itself, or by a removal on another thread still waiting), so that:
    /// - called on a thread that is inside no handler of this center, it returns only when none
    ///   of the observer's calls runs on any thread: the caller may free what they use;
    /// - called from inside a handler, it waits likewise, but for two kinds of call that could
    ///   never end while it waits: those further up the calling thread's own stack (a handler
    ///   removing itself), and those on a thread that is itself waiting, directly or through
    ///   other removals, for a call on the calling thread (two handlers removing each other's
    ///   observer). Such a call may still run when this returns. The center keeps its handler,
    ///   and what the handler holds, until that call ends; what the handler only points to must
    ///   outlive the call too, so a handler that may be removed this way holds what it uses.
    void removeObserver(const void* observer);
    void postNotification(const Notification& notification);

private:
    struct Registration;
    class CallGuard;
    class WaitGuard;

    /// The threads whose calls of registrations a removal on thread self waits for: every
    /// caller but self and those that wait (through _waits) for self.
    std::vector<std::uint64_t> callersToWaitFor(
        const std::vector<std::shared_ptr<Registration>>& registrations, std::uint64_t self) const;
    bool waitsFor(std::uint64_t from, std::uint64_t to) const;

    std::mutex _mutex;
    /// Signalled whenever a handler's call ends and whenever a removal stops waiting.
    std::condition_variable _changed;
    std::vector<std::shared_ptr<Registration>> _registrations;
    /// Registrations taken out while calls of them ran; each leaves when its last call ends.
    std::vector<std::shared_ptr<Registration>> _retired;
    /// For each thread waiting in removeObserver, the threads whose calls it waits for.
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> _waits;
};

}  // namespace host
