#pragma once

#include <functional>
#include <vector>

#include "engine/events/EventListener.h"

namespace engine {

class Touch;

/// Gets each touch on its own: a touch whose began callback answered true is claimed, and only a
/// claimed touch reaches the moved, ended and cancelled callbacks. A swallowing listener keeps its
/// claimed touches from every listener after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__cc_touch_one_by_one";

    using TouchBeganCallback = std::function<bool(Touch*, Event*)>;
    using TouchCallback = std::function<void(Touch*, Event*)>;

    static EventListenerTouchOneByOne* create();
    ~EventListenerTouchOneByOne() override;

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    /// The touches this listener has claimed and not yet seen end (not retained).
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    bool checkAvailable() const override;
    EventListenerTouchOneByOne* clone() const override;

    TouchBeganCallback onTouchBegan;
    TouchCallback onTouchMoved;
    TouchCallback onTouchEnded;
    TouchCallback onTouchCancelled;

protected:
    EventListenerTouchOneByOne();
    bool init();

    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;

    friend class EventDispatcher;
};

}  // namespace engine
