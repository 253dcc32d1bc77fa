#include "engine/actions/RepeatForever.h"

#include <cmath>
#include <new>

#include "engine/core/Log.h"

namespace engine {

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* repeat = new (std::nothrow) RepeatForever();
    return autoreleasedOrNull(repeat, repeat != nullptr && repeat->initWithAction(action));
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        logMessage("RepeatForever: cannot repeat a null action");
        return false;
    }
    _innerAction = action;
    return true;
}

RepeatForever* RepeatForever::clone() const {
    return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const {
    // The reverse of an interval action is one too; anything else cannot be repeated.
    return create(dynamic_cast<ActionInterval*>(_innerAction->reverse()));
}

bool RepeatForever::isDone() const {
    return false;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    _innerAction->step(dt);
    if (!_innerAction->isDone()) {
        return;
    }
    const float duration = _innerAction->getDuration();
    float overshoot = _innerAction->getElapsed() - duration;
    // One restart per frame at most, however long the frame was.
    if (overshoot > duration) {
        overshoot = std::fmod(overshoot, duration);
    }
    // An endless frame or an endless inner action leaves nothing sensible to carry over.
    if (std::isnan(overshoot)) {
        overshoot = 0.0f;
    }
    _innerAction->startWithTarget(_target);
    // The restart's first tick delivers update(0); the overshoot then moves it on.
    _innerAction->step(0.0f);
    _innerAction->step(overshoot);
}

}  // namespace engine
