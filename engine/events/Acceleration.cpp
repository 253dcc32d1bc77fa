/*
 * Copies accelerometer samples field by field. The copy constructor builds a fresh Ref base, and
 * assignment leaves each object's reference count alone.
 */
#include "engine/events/Acceleration.h"

namespace engine {

Acceleration::Acceleration() : x(0.0), y(0.0), z(0.0), timestamp(0.0) {}

Acceleration::Acceleration(const Acceleration& other)
    : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}

Acceleration& Acceleration::operator=(const Acceleration& other) {
    x = other.x;
    y = other.y;
    z = other.z;
    timestamp = other.timestamp;
    return *this;
}

Acceleration::~Acceleration() = default;

}  // namespace engine
