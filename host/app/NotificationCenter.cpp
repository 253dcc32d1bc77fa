#include "host/app/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace host {

namespace {

/// A number for the calling thread that no other thread ever has: a std::thread::id passes on
/// to a new thread once its owner has ended.
std::uint64_t threadToken() {
    static std::atomic<std::uint64_t> next{1};
    thread_local const std::uint64_t token = next.fetch_add(1);
    return token;
}

}  // namespace

/// What every center shares. Calls and waits are counted under one lock for all centers, so that
/// a removal sees the waits of removals on other centers as well as those on its own.
struct NotificationCenter::Waits {
    std::mutex mutex;
    /// Signalled whenever a handler's call ends and whenever a removal stops waiting, on any
    /// center.
    std::condition_variable changed;
    /// For each thread waiting in removeObserver, on any center, the threads whose calls it
    /// waits for.
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> threads;

    /// Made by the first center's constructor and never destroyed: a queue ended from one of its
    /// own operations lets its thread finish on its own, and that thread may still be ending a
    /// handler's call while the process exits.
    static Waits& shared() {
        static Waits& waits = *new Waits();
        return waits;
    }

    bool waitsFor(std::uint64_t from, std::uint64_t to) const {
        // The table never holds a cycle (a removal never waits for a thread that waits for it),
        // so the search ends.
        const auto entry = threads.find(from);
        if (entry == threads.end()) {
            return false;
        }
        for (const std::uint64_t thread : entry->second) {
            if (thread == to || waitsFor(thread, to)) {
                return true;
            }
        }
        return false;
    }
};

/// One addObserver. A post holds it by a shared pointer, so a registration removed meanwhile
/// stays valid for the rest of that post.
struct NotificationCenter::Registration {
    const void* observer;
    std::string name;
    Handler handler;
    // Guarded by the lock of the shared table of waits.
    bool removed = false;
    /// The threads inside the handler now, once per call (a thread can be in it twice when the
    /// handler posts a notification it hears itself).
    std::vector<std::uint64_t> callers;
};

/// One call of a handler, counted from before the call until it ends, however it ends. The last
/// call of a removed registration lets its handler go, with no lock held.
class NotificationCenter::CallGuard {
public:
    CallGuard(NotificationCenter& center, std::shared_ptr<Registration> registration,
              std::uint64_t self)
        : _center(center), _registration(std::move(registration)), _self(self) {}
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

    ~CallGuard() {
        Handler released;
        {
            std::lock_guard<std::mutex> lock(_center._waits.mutex);
            auto& callers = _registration->callers;
            callers.erase(std::find(callers.begin(), callers.end(), _self));
            if (_registration->removed && callers.empty()) {
                auto& retired = _center._retired;
                retired.erase(std::remove(retired.begin(), retired.end(), _registration),
                              retired.end());
                released = std::move(_registration->handler);
            }
        }
        _center._waits.changed.notify_all();
    }

private:
    NotificationCenter& _center;
    std::shared_ptr<Registration> _registration;
    std::uint64_t _self;
};

/// A removal's entry in the table of waits, taken out when the removal stops waiting. Made and
/// destroyed with the lock of the table held.
class NotificationCenter::WaitGuard {
public:
    WaitGuard(Waits& waits, std::uint64_t self) : _waits(waits), _self(self) {}
    WaitGuard(const WaitGuard&) = delete;
    WaitGuard& operator=(const WaitGuard&) = delete;

    ~WaitGuard() {
        _waits.threads.erase(_self);
        // A removal that gave way to this one, on any center, may wait for the call it passed
        // over now.
        _waits.changed.notify_all();
    }

private:
    Waits& _waits;
    std::uint64_t _self;
};

NotificationCenter::NotificationCenter() : _waits(Waits::shared()) {}

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed, for the same reason as the table of waits: a thread left to finish on its
    // own may still be posting on it while the process exits.
    static NotificationCenter& instance = *new NotificationCenter();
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
    std::lock_guard<std::mutex> lock(_waits.mutex);
    _registrations.push_back(std::move(registration));
}

std::vector<std::uint64_t> NotificationCenter::callersToWaitFor(
    const Waits& waits, const std::vector<std::shared_ptr<Registration>>& registrations,
    std::uint64_t self) {
    std::vector<std::uint64_t> threads;
    for (const auto& registration : registrations) {
        for (const std::uint64_t caller : registration->callers) {
            if (caller != self && !waits.waitsFor(caller, self) &&
                std::find(threads.begin(), threads.end(), caller) == threads.end()) {
                threads.push_back(caller);
            }
        }
    }
    return threads;
}

void NotificationCenter::removeObserver(const void* observer) {
    const std::uint64_t self = threadToken();
    std::vector<Handler> released;
    {
        std::unique_lock<std::mutex> lock(_waits.mutex);
        for (const auto& registration : _registrations) {
            if (registration->observer != observer) {
                continue;
            }
            registration->removed = true;
            if (registration->callers.empty()) {
                // No call uses the handler, and none can begin: it goes now, on this thread.
                released.push_back(std::move(registration->handler));
            } else {
                _retired.push_back(registration);
            }
        }
        _registrations.erase(
            std::remove_if(_registrations.begin(), _registrations.end(),
                           [](const auto& registration) { return registration->removed; }),
            _registrations.end());

        // Calls of registrations taken out earlier, by the handler itself or by a removal on
        // another thread, are waited for as well.
        std::vector<std::shared_ptr<Registration>> running;
        for (const auto& registration : _retired) {
            if (registration->observer == observer) {
                running.push_back(registration);
            }
        }
        if (!running.empty()) {
            WaitGuard waiting(_waits, self);
            _waits.changed.wait(lock, [&] {
                std::vector<std::uint64_t>& threads = _waits.threads[self];
                threads = callersToWaitFor(_waits, running, self);
                return threads.empty();
            });
        }
    }
    // Released with no lock held: what a handler holds may remove or post in its destructor.
    released.clear();
}

void NotificationCenter::postNotification(const Notification& notification) {
    // Observers added by a handler hear only later posts.
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard<std::mutex> lock(_waits.mutex);
        for (const auto& registration : _registrations) {
            if (registration->name == notification.name) {
                matching.push_back(registration);
            }
        }
    }
    const std::uint64_t self = threadToken();
    for (const auto& registration : matching) {
        {
            std::lock_guard<std::mutex> lock(_waits.mutex);
            if (registration->removed) {
                continue;
            }
            registration->callers.push_back(self);
        }
        CallGuard call(*this, registration, self);
        registration->handler(notification);
    }
}

}  // namespace host
