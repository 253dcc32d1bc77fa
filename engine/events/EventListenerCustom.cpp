/*
 * Builds listeners for the custom events of one name, the name doubling as the listener id; the
 * on-event function passes each custom event to onCustomEvent.
 */
#include "engine/events/EventListenerCustom.h"

#include <new>

#include "engine/core/HeldCallback.h"
#include "engine/core/Log.h"
#include "engine/events/EventCustom.h"

namespace engine {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const CustomCallback& callback) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    return autoreleasedOrNull(listener, listener != nullptr && listener->init(eventName, callback));
}

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom::~EventListenerCustom() = default;

bool EventListenerCustom::init(const ListenerID& listenerID, const CustomCallback& callback) {
    // Stored before the base init, which sets only the base fields.
    onCustomEvent = callback;
    auto onEvent = [](EventListener* base, Event* event) {
        auto* self = static_cast<EventListenerCustom*>(base);
        // Other event types map to ids of their own; a name equal to one of them must not make
        // such an event read as a custom one.
        if (event == nullptr || event->getType() != Event::Type::CUSTOM) {
            logMessage("EventListenerCustom: ignored an event that is not a custom event");
            return;
        }
        if (self->onCustomEvent) {
            callHeld(self, &EventListenerCustom::onCustomEvent, static_cast<EventCustom*>(event));
        }
    };
    // The base init as shown always answers true.
    return EventListener::init(Type::CUSTOM, listenerID, onEvent);
}

bool EventListenerCustom::checkAvailable() const {
    // Unlike the other listeners, this one also asks the base for the on-event function, which
    // init always sets.
    return EventListener::checkAvailable() && onCustomEvent != nullptr;
}

// The stored id is the event name, so the copy listens to the same events.
EventListenerCustom* EventListenerCustom::clone() const {
    return create(_listenerID, onCustomEvent);
}

}  // namespace engine
