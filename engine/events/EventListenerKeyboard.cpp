/*
 * Builds keyboard listeners, which create returns with no callbacks. The caller sets onKeyPressed
 * or onKeyReleased afterwards, and the on-event function picks one of them by whether the key went
 * down.
 */
#include "engine/events/EventListenerKeyboard.h"

#include <new>

#include "engine/core/HeldCallback.h"
#include "engine/core/Log.h"

namespace engine {

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new (std::nothrow) EventListenerKeyboard();
    return autoreleasedOrNull(listener, listener != nullptr && listener->init());
}

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard::~EventListenerKeyboard() = default;

bool EventListenerKeyboard::init() {
    auto onEvent = [](EventListener* base, Event* event) {
        auto* self = static_cast<EventListenerKeyboard*>(base);
        // A custom event may carry this listener's id as its name; only key events are read.
        if (event == nullptr || event->getType() != Event::Type::KEYBOARD) {
            logMessage("EventListenerKeyboard: ignored an event that is not a keyboard event");
            return;
        }
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        // A key-down event with no pressed callback goes nowhere; it never falls through to
        // onKeyReleased.
        if (keyboardEvent->isPressed()) {
            if (self->onKeyPressed) {
                callHeld(self, &EventListenerKeyboard::onKeyPressed, keyboardEvent->getKeyCode(),
                         event);
            }
        } else if (self->onKeyReleased) {
            callHeld(self, &EventListenerKeyboard::onKeyReleased, keyboardEvent->getKeyCode(),
                     event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, onEvent);
}

// One callback is enough. A listener fresh from create has neither and is refused until one is
// set.
bool EventListenerKeyboard::checkAvailable() const {
    return onKeyPressed != nullptr || onKeyReleased != nullptr;
}

EventListenerKeyboard* EventListenerKeyboard::clone() const {
    // create takes no callbacks, so both are copied onto the new listener; a failed create gives
    // null.
    auto* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

}  // namespace engine
