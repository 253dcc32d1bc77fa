#pragma once

#include <string>

#include "engine/events/Event.h"

namespace engine {

/// A named event; the listeners registered under its name receive it.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);
    ~EventCustom() override;

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    const std::string& getEventName() const { return _eventName; }

private:
    void* _userData;
    std::string _eventName;
};

}  // namespace engine
