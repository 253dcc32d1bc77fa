#pragma once

#include <functional>

#include "engine/events/EventListener.h"

namespace engine {

class Acceleration;

/// Gets accelerometer samples.
class EventListenerAcceleration : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__cc_acceleration";

    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    static EventListenerAcceleration* create(const AccelerationCallback& callback);
    ~EventListenerAcceleration() override;

    /// True only with a callback: the listener has nothing else to call.
    bool checkAvailable() const override;
    EventListenerAcceleration* clone() const override;

    AccelerationCallback onAccelerationEvent;

protected:
    EventListenerAcceleration();
    bool init(const AccelerationCallback& callback);
};

}  // namespace engine
