#pragma once

#include "engine/core/Timer.h"

namespace engine {

/// A member function of an engine::Ref subclass that a timer calls with its elapsed time;
/// pass `static_cast<ScheduleSelector>(&MyNode::tick)`.
using ScheduleSelector = void (Ref::*)(float);

/// A timer that calls a member function on a target object. The target is not retained: it
/// unschedules its timers before it dies.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector(Scheduler* scheduler, Ref* target, ScheduleSelector selector,
                        float interval, unsigned int repeat, float delay);

    Ref* getTarget() const { return _target; }
    ScheduleSelector getSelector() const { return _selector; }

    void trigger(float dt) override;
    void cancel() override;

private:
    Ref* _target;
    ScheduleSelector _selector;
};

}  // namespace engine
