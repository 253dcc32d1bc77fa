/*
 * Builds a custom event with its name and no user data yet.
 */
#include "engine/events/EventCustom.h"

namespace engine {

EventCustom::EventCustom(const std::string& eventName)
    : Event(Type::CUSTOM), _userData(nullptr), _eventName(eventName) {}

EventCustom::~EventCustom() = default;

}  // namespace engine
