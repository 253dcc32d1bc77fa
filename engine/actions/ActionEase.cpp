/*
 * Wraps an interval action so that the wrapper's normalised time is passed on to it, the two
 * sharing one target and one duration.
 */
#include "engine/actions/ActionEase.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        logMessage("ActionEase: cannot ease a null action");
        return false;
    }
    // The inner duration is taken so that the wrapper's own step reaches 1 when the inner one
    // would have.
    initWithDuration(action->getDuration());
    _inner = action;
    return true;
}

ActionInterval* ActionEase::getInnerAction() {
    return _inner.get();
}

ActionEase* ActionEase::clone() const {
    return nullptr;
}

ActionEase* ActionEase::reverse() const {
    return nullptr;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    _inner->update(t);
}

// For example, 1.3 and NaN give 1, -0.2 gives 0 and 0.4 stays 0.4.
float ActionEase::clampTime(float t) {
    if (std::isnan(t) || t > 1.0f) {
        return 1.0f;
    }
    return t < 0.0f ? 0.0f : t;
}

}  // namespace engine
