#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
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
/// observers of their name. A handler that throws ends its call as a return would; the exception
/// leaves postNotification, and the observers after it do not hear that post.
///
/// Threads:
/// - Any thread may post, add and remove, on any number of centers. A handler runs on the
///   posting thread, with no lock of the centers held, so it may post, add and remove in turn,
///   on this center or any other.
/// - A post uses the center only to choose the observers it calls. The calls, their ends and the
///   skipping of observers removed meanwhile use only what the post holds and what every center
///   shares (one lock and one table of waits), which is never destroyed. So once removeObserver
///   returns on a thread inside no handler, the owner may free the center even while a post that
///   called, or was to call, that observer still runs on another thread: all that must be over
///   is every other use of the center (a post still choosing, an add, a removal).
/// - The default center is never destroyed: threads left to finish on their own may still post
///   on it while the process exits.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    /// observer identifies the registration for removeObserver. The observer hears posts that
    /// begin after this returns.
    void addObserver(const void* observer, const std::string& name, Handler handler);
    /// Drops every registration of observer; no call of it begins after this returns. Calls
    /// already running are waited for, also those of registrations taken out before (by the
    /// handler removing itself, or by a removal on another thread still waiting), so that:
    /// - called on a thread that is inside no handler of any center, it returns only when none
    ///   of the observer's calls runs on any thread and its handlers, with what they hold, have
    ///   been let go (on the calling thread when it had to wait): the caller may free what they
    ///   use, and the center;
    /// - called from inside a handler (of this center or another), it waits likewise, but for
    ///   two kinds of call that could never end while it waits: those further up the calling
    ///   thread's own stack (a handler removing itself), and those on a thread that is itself
    ///   waiting, directly or through other removals, on this center or any other, for a call
    ///   on the calling thread (handlers removing each other's observer, in a ring of any size
    ///   across any centers). Removals that would wait for each other so never all wait: at least
    ///   one gives way, and none waits for good. A call given way to may still run when this
    ///   returns. The center keeps its handler, and what the handler holds, until that call ends;
    ///   what the handler only points to must outlive the call too, so a handler that may be
    ///   removed this way holds what it uses.
    void removeObserver(const void* observer);
    void postNotification(const Notification& notification);

private:
    struct Registration;
    struct Waits;
    class CallGuard;
    class WaitGuard;

    /// The threads whose calls of registrations a removal on thread self waits for: every
    /// caller but self and those that wait (through the shared table of waits) for self.
    static std::vector<std::uint64_t> callersToWaitFor(
        const Waits& waits, const std::vector<std::shared_ptr<Registration>>& registrations,
        std::uint64_t self);

    /// The lock, the signal and the table of waits of every center: a removal on this center
    /// may wait for a call on a thread that waits, through removals on other centers, for it, so
    /// only a table of all of them sees the ring. The lock also guards the members below.
    Waits& _waits;
    std::vector<std::shared_ptr<Registration>> _registrations;
    /// Registrations taken out while calls of them ran; each leaves at the first removal after
    /// its last call ends (the call itself never touches the center).
    std::vector<std::shared_ptr<Registration>> _retired;
};

}  // namespace host
