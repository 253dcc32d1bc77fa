#include "engine/core/Timer.h"

namespace engine {

Timer::Timer(Scheduler* scheduler, float interval, unsigned int repeat, float delay)
    : _scheduler(scheduler),
      _elapsed(-1.0f),
      _runForever(repeat == kRepeatForever),
      _useDelay(delay > 0.0f),
      _timesExecuted(0),
      _repeat(repeat),
      _delay(delay),
      _interval(interval) {}

void Timer::update(float dt) {
    // The first step after scheduling only arms the timer: a frame that started before the
    // timer existed must not count toward it.
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;
    if (_runForever && !_useDelay) {
        if (_elapsed >= _interval) {
            trigger(_elapsed);
            _elapsed = 0.0f;
        }
        return;
    }

    if (_useDelay) {
        if (_elapsed >= _delay) {
            trigger(_elapsed);
            _elapsed = _elapsed - _delay;
            ++_timesExecuted;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger(_elapsed);
        _elapsed = 0.0f;
        ++_timesExecuted;
    }

    if (!_runForever && _timesExecuted > _repeat) {
        cancel();
    }
}

}  // namespace engine
