/*
 * Builds listeners that receive touches in groups. The dispatcher calls their four callback fields
 * itself rather than going through an on-event function.
 */
#include "engine/events/EventListenerTouchAllAtOnce.h"

#include <new>

namespace engine {

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    return autoreleasedOrNull(listener, listener != nullptr && listener->init());
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

bool EventListenerTouchAllAtOnce::init() {
    // The dispatcher calls the touches callbacks itself; there is no on-event callback.
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

// With the on-event function null the base check would fail, so any one of the four callbacks
// makes the listener acceptable.
bool EventListenerTouchAllAtOnce::checkAvailable() const {
    return onTouchesBegan != nullptr || onTouchesMoved != nullptr || onTouchesEnded != nullptr ||
           onTouchesCancelled != nullptr;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() const {
    // The copy gets all four callbacks and starts unregistered and paused like any new listener.
    auto* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

}  // namespace engine
