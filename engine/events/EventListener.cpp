/*
 * Sets up the state every listener starts from and shares: unregistered, paused and enabled, with
 * the on-event callback its subclass supplies.
 */
#include "engine/events/EventListener.h"

namespace engine {

EventListener::EventListener()
    : _onEvent(nullptr),
      _type(Type::CUSTOM),
      _registration(Registration::NONE),
      _fixedPriority(0),
      _node(nullptr),
      _paused(true),
      _isEnabled(true) {}

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID, OnEvent callback) {
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _registration = Registration::NONE;
    _paused = true;
    _isEnabled = true;
    return true;
}

// Touch listeners pass no on-event callback, so they override this check.
bool EventListener::checkAvailable() const {
    return _onEvent != nullptr;
}

}  // namespace engine
