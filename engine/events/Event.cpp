/*
 * Starts each event unstopped, with no current target set.
 */
#include "engine/events/Event.h"

namespace engine {

Event::Event(Type type) : _type(type), _isStopped(false), _currentTarget(nullptr) {}

Event::~Event() = default;

}  // namespace engine
