/*
 * Scales a node by factors of its scale at start. It reuses ScaleTo's fields, with the "end"
 * values holding the factors, and ScaleTo's update. Only the deltas are recomputed after the
 * parent's start.
 */
#include "engine/actions/ScaleBy.h"

#include <new>

namespace engine {

ScaleBy* ScaleBy::create(float duration, float s) {
    return create(duration, s, s, s);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz) {
    auto* action = new (std::nothrow) ScaleBy();
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, sx, sy, sz));
}

ScaleBy* ScaleBy::clone() const {
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::reverse() const {
    // Inverse factors: a factor of 2 reverses with 0.5.
    return create(_duration, 1.0f / _endScaleX, 1.0f / _endScaleY, 1.0f / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target) {
    // Records the start scales and deltas as if the factors were targets; the lines below replace
    // those deltas. For example, a start of 2 and a factor of 3 give a delta of 4, so the scale
    // ends at 6.
    ScaleTo::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // The "end" values hold the factors.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

}  // namespace engine
