/*
 * Binds a timer to a member function on a target. Firing calls that function with the accumulated
 * time, and cancel asks the scheduler to drop this timer by itself and its target.
 */
#include "engine/core/TimerTargetSelector.h"

#include "engine/core/Scheduler.h"

namespace engine {

TimerTargetSelector::TimerTargetSelector(Scheduler* scheduler, Ref* target,
                                         ScheduleSelector selector, float interval,
                                         unsigned int repeat, float delay)
    : Timer(scheduler, interval, repeat, delay), _target(target), _selector(selector) {}

void TimerTargetSelector::trigger(float dt) {
    // A null target or selector makes firing do nothing, while the timer itself keeps counting.
    if (_target != nullptr && _selector != nullptr) {
        (_target->*_selector)(dt);
    }
}

void TimerTargetSelector::cancel() {
    _scheduler->cancelTimer(this, _target);
}

}  // namespace engine
