#pragma once

#include <functional>
#include <string>

#include "engine/events/EventListener.h"

namespace engine {

class EventCustom;

/// Gets the custom events of one name; the name is its listener id.
class EventListenerCustom : public EventListener {
public:
    using CustomCallback = std::function<void(EventCustom*)>;

    static EventListenerCustom* create(const std::string& eventName,
                                       const CustomCallback& callback);
    ~EventListenerCustom() override;

    bool checkAvailable() const override;
    EventListenerCustom* clone() const override;

    CustomCallback onCustomEvent;

protected:
    EventListenerCustom();
    bool init(const ListenerID& listenerID, const CustomCallback& callback);
};

}  // namespace engine
