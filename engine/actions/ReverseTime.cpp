/*
 * Plays an action backwards by feeding it 1 - t. It holds a clone of the action, and start, stop
 * and update are forwarded to that clone.
 */
#include "engine/actions/ReverseTime.h"

#include <new>

#include "engine/core/Log.h"

namespace engine {

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
    auto* reverseTime = new (std::nothrow) ReverseTime();
    // Cloning here keeps the caller's action untouched. A failed clone arrives as null and is
    // refused by initWithAction.
    return autoreleasedOrNull(
        reverseTime, reverseTime != nullptr && reverseTime->initWithAction(
                                                   action != nullptr ? action->clone() : nullptr));
}

bool ReverseTime::initWithAction(FiniteTimeAction* action) {
    if (action == nullptr) {
        logMessage("ReverseTime: cannot play a null action backwards");
        return false;
    }
    // Taking the inner duration makes one normalised t span the same time for both actions.
    initWithDuration(action->getDuration());
    _other = action;
    return true;
}

ReverseTime* ReverseTime::clone() const {
    // Create clones the held action again, so the two wrappers never share an inner action.
    return create(_other.get());
}

FiniteTimeAction* ReverseTime::reverse() const {
    return _other->clone();
}

void ReverseTime::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _other->startWithTarget(target);
}

void ReverseTime::stop() {
    _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float t) {
    if (_other != nullptr) {
        // For example, t = 0.25 puts the inner action at 0.75, and t = 1 puts it back at its
        // start.
        _other->update(1.0f - t);
    }
}

}  // namespace engine
