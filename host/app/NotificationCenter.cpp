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
    /// Removals waiting for its calls to end. Once removed, its handler is let go by the
    /// removal that finds no call left, or else by the last call's end when no removal waits.
    int waitingRemovals = 0;
};

/// One call of a handler, counted from before the call until it ends, however it ends. It uses
/// only the registration and the table of waits, never the center: a removal waiting for the
/// call may return, and the center be freed, as soon as the call is no longer counted.
class NotificationCenter::CallGuard {
public:
    CallGuard(Waits& waits, std::shared_ptr<Registration> registration, std::uint64_t self)
        : _waits(waits), _registration(std::move(registration)), _self(self) {}
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

    ~CallGuard() {
        Handler released;
        bool releasing = false;
        {
            std::lock_guard<std::mutex> lock(_waits.mutex);
            // The last call of a removed registration that no removal waits for lets its handler
            // go. A removal that waits takes the handler itself once the calls have ended.
            releasing = _registration->removed && _registration->callers.size() == 1 &&
                        _registration->waitingRemovals == 0;
            if (releasing) {
                released = std::move(_registration->handler);
            } else {
                endCall();
            }
        }
        if (releasing) {
            // With no lock held, and still counted: a removal that comes meanwhile returns only
            // once what the handler holds is gone.
            released = nullptr;
            std::lock_guard<std::mutex> lock(_waits.mutex);
            endCall();
        }
        _waits.changed.notify_all();
    }

private:
    void endCall() {
        auto& callers = _registration->callers;
        callers.erase(std::find(callers.begin(), callers.end(), _self));
    }

    Waits& _waits;
    std::shared_ptr<Registration> _registration;
    std::uint64_t _self;
};

/// A removal's entry in the table of waits, and its count on the registrations it waits for,
/// taken out when the removal stops waiting. A registration whose calls have all ended by then
/// has its handler handed to the removal, which lets it go before it returns. Made and destroyed
/// with the lock of the table held.
class NotificationCenter::WaitGuard {
public:
    WaitGuard(Waits& waits, std::uint64_t self,
              const std::vector<std::shared_ptr<Registration>>& registrations,
              std::vector<Handler>* released)
        : _waits(waits), _self(self), _registrations(registrations), _released(released) {
        for (const auto& registration : _registrations) {
            ++registration->waitingRemovals;
        }
    }
    WaitGuard(const WaitGuard&) = delete;
    WaitGuard& operator=(const WaitGuard&) = delete;

    ~WaitGuard() {
        _waits.threads.erase(_self);
        for (const auto& registration : _registrations) {
            --registration->waitingRemovals;
            if (registration->callers.empty() && registration->handler) {
                _released->push_back(std::move(registration->handler));
            }
        }
        // A removal that gave way to this one, on any center, may wait for the call it passed
        // over now.
        _waits.changed.notify_all();
    }

private:
    Waits& _waits;
    std::uint64_t _self;
    const std::vector<std::shared_ptr<Registration>>& _registrations;
    std::vector<Handler>* _released;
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
        // Registrations taken out earlier whose calls have all ended since are done with.
        _retired.erase(
            std::remove_if(_retired.begin(), _retired.end(),
                           [](const auto& registration) { return registration->callers.empty(); }),
            _retired.end());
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
            // Room for the handlers the guard hands over as it goes, which must not throw.
            released.reserve(released.size() + running.size());
            WaitGuard waiting(_waits, self, running, &released);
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
    // Once the observers are chosen the post uses only them and the table of waits, never the
    // center: the removal of the last of them may return, and the center be freed, meanwhile.
    Waits& waits = _waits;
    // Observers added by a handler hear only later posts.
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard<std::mutex> lock(waits.mutex);
        for (const auto& registration : _registrations) {
            if (registration->name == notification.name) {
                matching.push_back(registration);
            }
        }
    }
    const std::uint64_t self = threadToken();
    for (const auto& registration : matching) {
        {
            std::lock_guard<std::mutex> lock(waits.mutex);
            if (registration->removed) {
                continue;
            }
            registration->callers.push_back(self);
        }
        CallGuard call(waits, registration, self);
        registration->handler(notification);
    }
}

}  // namespace host
