/*
 * Builds accelerometer listeners. create allocates without throwing and then initialises, and init
 * gives the base a plain on-event function that checks the event type and forwards the sample and
 * the event to onAccelerationEvent.
 */
#include "engine/events/EventListenerAcceleration.h"

#include <new>

#include "engine/core/HeldCallback.h"
#include "engine/core/Log.h"
#include "engine/events/EventAcceleration.h"

namespace engine {

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback) {
    // With nothrow new, a failed allocation gives null and init is not called.
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    return autoreleasedOrNull(listener, listener != nullptr && listener->init(callback));
}

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

bool EventListenerAcceleration::init(const AccelerationCallback& callback) {
    // Captures nothing, so it converts to the OnEvent function pointer; the listener arrives as
    // its first argument.
    auto onEvent = [](EventListener* base, Event* event) {
        auto* self = static_cast<EventListenerAcceleration*>(base);
        // A custom event may carry this listener's id as its name; only samples are read.
        if (event == nullptr || event->getType() != Event::Type::ACCELERATION) {
            logMessage(
                "EventListenerAcceleration: ignored an event that is not an acceleration event");
            return;
        }
        // An empty callback is skipped.
        if (self->onAccelerationEvent) {
            callHeld(self, &EventListenerAcceleration::onAccelerationEvent,
                     static_cast<EventAcceleration*>(event)->getAcceleration(), event);
        }
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, onEvent)) {
        return false;
    }
    onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable() const {
    return onAccelerationEvent != nullptr;
}

// Shares only the callback, so the copy starts unregistered and paused.
EventListenerAcceleration* EventListenerAcceleration::clone() const {
    return create(onAccelerationEvent);
}

}  // namespace engine
