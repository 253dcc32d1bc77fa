/*
 * Declares the keyboard listener, whose two callback fields are set after create and read by its
 * on-event function.
 */
#pragma once

#include <functional>

#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListener.h"

namespace engine {

/// Gets keys going down and up.
class EventListenerKeyboard : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__cc_keyboard";

    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();
    ~EventListenerKeyboard() override;

    bool checkAvailable() const override;
    EventListenerKeyboard* clone() const override;

    // Called with the key code and the event for a key going down.
    KeyCallback onKeyPressed;
    KeyCallback onKeyReleased;

protected:
    EventListenerKeyboard();
    bool init();
};

}  // namespace engine
