#pragma once

#include "engine/events/Event.h"

namespace engine {

/// A key going down or up.
class EventKeyboard : public Event {
public:
    using KeyCode = int;

    EventKeyboard(KeyCode keyCode, bool isPressed);
    ~EventKeyboard() override;

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

}  // namespace engine
