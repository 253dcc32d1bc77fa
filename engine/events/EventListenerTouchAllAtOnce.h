#pragma once

#include <functional>
#include <vector>

#include "engine/events/EventListener.h"

namespace engine {

class Touch;

/// Gets the touches of each touch event together: those that no one-by-one listener swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__cc_touch_all_at_once";

    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();
    ~EventListenerTouchAllAtOnce() override;

    bool checkAvailable() const override;
    EventListenerTouchAllAtOnce* clone() const override;

    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    bool init();
};

}  // namespace engine
