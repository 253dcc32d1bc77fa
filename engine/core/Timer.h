#pragma once

#include "engine/core/Ref.h"

namespace engine {

class Scheduler;

/// The repeat count of a timer that never runs out.
constexpr unsigned int kRepeatForever = 0xFFFFFFFEu;

/// A call made every so many seconds by the Scheduler, after an optional first delay, until
/// its repeats are spent.
class Timer : public Ref {
public:
    /// Advances the timer by one frame's time step and fires it when due.
    void update(float dt);

    float getInterval() const { return _interval; }
    unsigned int getRepeat() const { return _repeat; }
    float getDelay() const { return _delay; }
    void setInterval(float interval) { _interval = interval; }

    /// Makes the call; dt is the time accumulated since the last firing.
    virtual void trigger(float dt) = 0;
    /// Takes the timer off its scheduler once its repeats are spent.
    virtual void cancel() = 0;

protected:
    Timer(Scheduler* scheduler, float interval, unsigned int repeat, float delay);

    Scheduler* _scheduler;
    float _elapsed;
    bool _runForever;
    bool _useDelay;
    unsigned int _timesExecuted;
    unsigned int _repeat;
    float _delay;
    float _interval;
};

}  // namespace engine
