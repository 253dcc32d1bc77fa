#include "engine/actions/ActionInterval.h"

#include <cfloat>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

ActionInterval::ActionInterval() : _elapsed(0.0f), _firstTick(true) {}

bool ActionInterval::initWithDuration(float d) {
    if (std::isnan(d) || d < 0.0f) {
        logMessage(
            "ActionInterval: duration %f is negative or not a number; the shortest one is used", d);
        d = FLT_EPSILON;
    } else if (d == 0.0f) {
        d = FLT_EPSILON;
    }
    _duration = d;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const {
    return _elapsed >= _duration;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    // The first step after a start shows the starting state; its dt lies before the start.
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }

    // The divisor is never below FLT_EPSILON, even if the duration was set to 0 directly.
    const float divisor = _duration > FLT_EPSILON ? _duration : FLT_EPSILON;
    const float ratio = _elapsed / divisor;
    // A ratio that is not a number (both times infinite) counts as the end; it is tested first
    // because every comparison with it is false.
    float t;
    if (std::isnan(ratio) || ratio >= 1.0f) {
        t = 1.0f;
    } else if (ratio <= 0.0f) {
        t = 0.0f;
    } else {
        t = ratio;
    }
    update(t);
}

}  // namespace engine
