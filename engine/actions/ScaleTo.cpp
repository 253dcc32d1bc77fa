/*
 * Scales a node toward target X, Y and Z scales over time. Start reads the node's current scales
 * and stores the distance to each target. Update moves each axis linearly from its start by that
 * distance times t. ScaleBy reuses these fields and this update.
 */
#include "engine/actions/ScaleTo.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine {

ScaleTo* ScaleTo::create(float duration, float s) {
    auto* action = new (std::nothrow) ScaleTo();
    // One value for every axis, Z included.
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, s, s, s));
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
    auto* action = new (std::nothrow) ScaleTo();
    // Z is given 1, so a 2D scale pulls any other Z scale back to 1.
    return autoreleasedOrNull(
        action, action != nullptr && action->initWithDuration(duration, sx, sy, 1.0f));
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz) {
    ActionInterval::initWithDuration(duration);
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const {
    // Built directly rather than through create, so all three stored end scales carry over.
    auto* action = new (std::nothrow) ScaleTo();
    return autoreleasedOrNull(
        action, action != nullptr &&
                    action->initWithDuration(_duration, _endScaleX, _endScaleY, _endScaleZ));
}

ScaleTo* ScaleTo::reverse() const {
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // Measured at start, so a node already at its target gets zero deltas and stays put.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // For example, a start of 1 and an end of 3 give 2 at t = 0.5. At t = 1 each axis lands on
    // start + delta, which is its end value.
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

}  // namespace engine
