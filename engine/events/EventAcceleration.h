#pragma once

#include "engine/events/Acceleration.h"
#include "engine/events/Event.h"

namespace engine {

/// An accelerometer sample; the event keeps its own copy of it.
class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);
    ~EventAcceleration() override;

    Acceleration* getAcceleration() { return &_acc; }

private:
    Acceleration _acc;
};

}  // namespace engine
