/*
 * Builds an acceleration event around its own copy of the sample.
 */
#include "engine/events/EventAcceleration.h"

namespace engine {

EventAcceleration::EventAcceleration(const Acceleration& acc)
    : Event(Type::ACCELERATION), _acc(acc) {}

EventAcceleration::~EventAcceleration() = default;

}  // namespace engine
