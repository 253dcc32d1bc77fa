#pragma once

#include <vector>

#include "engine/events/Event.h"

namespace engine {

class Touch;

/// The touches of one platform touch call. The event does not retain its touches: the GL view
/// owns them.
class EventTouch : public Event {
public:
    /// The number of touch slots.
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();
    ~EventTouch() override;

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode;
    std::vector<Touch*> _touches;
};

}  // namespace engine
