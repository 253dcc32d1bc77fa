#include "engine/events/EventListenerTouchOneByOne.h"

#include <new>

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    return autoreleasedOrNull(listener, listener != nullptr && listener->init());
}

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

bool EventListenerTouchOneByOne::init() {
    // The dispatcher calls the touch callbacks itself; there is no on-event callback.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable() const {
    // Without a began callback no touch could ever be claimed.
    return onTouchBegan != nullptr;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const {
    auto* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    copy->_claimedTouches = _claimedTouches;
    copy->_needSwallow = _needSwallow;
    return copy;
}

}  // namespace engine
