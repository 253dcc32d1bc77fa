/*
 * Keeps registrations in one vector and delivers each post synchronously to the matching entries,
 * in the order they were added. _posting counts posts in progress, including nested ones; while it
 * is above zero, removals only flag entries, and the outermost post to finish erases the flagged
 * ones.
 */
#include "host/NotificationCenter.h"

#include <algorithm>
#include <utility>

namespace host {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter instance;
    return instance;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name,
                                     Handler handler) {
    // A registration with a null observer or an empty handler is dropped without notice.
    if (!observer || !handler) {
        return;
    }
    // Adding the same observer and name twice makes two entries, and each matching post calls
    // both.
    _entries.push_back(Entry{observer, name, std::move(handler), false});
}

void NotificationCenter::removeObserver(const void* observer) {
    for (auto& entry : _entries) {
        if (entry.observer == observer) {
            entry.removed = true;
        }
    }
    // While a post runs, entries are only marked, so the loop over them stays valid.
    if (_posting == 0) {
        _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                      [](const Entry& entry) { return entry.removed; }),
                       _entries.end());
    }
}

void NotificationCenter::postNotification(const Notification& notification) {
    ++_posting;
    // Observers added by a handler hear only later posts.
    const std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!_entries[i].removed && _entries[i].name == notification.name) {
            // Copied out because a handler that adds observers may grow the vector and move the
            // entry being run.
            Handler handler = _entries[i].handler;
            handler(notification);
        }
    }
    // Only the outermost post sweeps, once no loop over the entries is still running.
    if (--_posting == 0) {
        _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                      [](const Entry& entry) { return entry.removed; }),
                       _entries.end());
    }
}

}  // namespace host
