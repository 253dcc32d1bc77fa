#include "host/app/NotificationCenter.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace host {

/// One addObserver. A post holds it by a shared pointer, so a registration removed meanwhile
/// stays valid for the rest of that post.
struct NotificationCenter::Registration {
    const void* observer;
    std::string name;
    Handler handler;
    // Guarded by the center's mutex.
    bool removed = false;
    /// The threads inside the handler now, once per call (a thread can be in it twice when the
    /// handler posts a notification it hears itself).
    std::vector<std::thread::id> callers;
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter instance;
    return instance;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name,
                                     Handler handler) {
    if (!observer || !handler) {
        return;
    }
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->name = name;
    registration->handler = std::move(handler);
    std::lock_guard<std::mutex> lock(_mutex);
    _registrations.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::vector<std::shared_ptr<Registration>> removed;
    std::vector<Handler> released;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        for (const auto& registration : _registrations) {
            if (registration->observer == observer) {
                registration->removed = true;
                removed.push_back(registration);
            }
        }
        if (removed.empty()) {
            return;
        }
        _registrations.erase(
            std::remove_if(_registrations.begin(), _registrations.end(),
                           [](const auto& registration) { return registration->removed; }),
            _registrations.end());

        // Calls on other threads are waited for; those of this thread are its own callers and
        // could never end while it waits.
        const std::thread::id self = std::this_thread::get_id();
        _callEnded.wait(lock, [&] {
            for (const auto& registration : removed) {
                for (const std::thread::id caller : registration->callers) {
                    if (caller != self) {
                        return false;
                    }
                }
            }
            return true;
        });
        // A handler no call uses any more goes now, on this thread; one still running further up
        // this thread's stack goes when its last post lets go of it.
        for (const auto& registration : removed) {
            if (registration->callers.empty()) {
                released.push_back(std::move(registration->handler));
            }
        }
    }
    // Released with no lock held: what a handler holds may remove or post in its destructor.
    released.clear();
}

void NotificationCenter::postNotification(const Notification& notification) {
    // Observers added by a handler hear only later posts.
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const auto& registration : _registrations) {
            if (registration->name == notification.name) {
                matching.push_back(registration);
            }
        }
    }
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& registration : matching) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (registration->removed) {
                continue;
            }
            registration->callers.push_back(self);
        }
        registration->handler(notification);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            auto& callers = registration->callers;
            callers.erase(std::find(callers.begin(), callers.end(), self));
        }
        _callEnded.notify_all();
    }
}

}  // namespace host
