#include "engine/events/EventTouch.h"

namespace engine {

EventTouch::EventTouch() : Event(Type::TOUCH), _eventCode(EventCode::BEGAN) {
    // Room for every slot, so that filling the event never allocates.
    _touches.reserve(MAX_TOUCHES);
}

EventTouch::~EventTouch() = default;

}  // namespace engine
