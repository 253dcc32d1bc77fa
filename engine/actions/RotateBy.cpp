/*
 * Turns a node by an angle from its rotation at start. The _is3D flag picks how start reads the
 * current rotation and how update writes it, through the shared rotation helpers. Start keeps only
 * the starting angle, and update hands start, delta and t to the helper.
 */
#include "engine/actions/RotateBy.h"

#include <new>

#include "engine/actions/ActionRotation.h"

namespace engine {

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    // The same angle goes to both the X and the Y rotation.
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y) {
    auto* action = new (std::nothrow) RotateBy();
    // A 2D turn: z stays 0 and the flag is off.
    return autoreleasedOrNull(
        action,
        action != nullptr &&
            action->initWithDuration(duration, Vec3(deltaAngleZ_X, deltaAngleZ_Y, 0.0f), false));
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    auto* action = new (std::nothrow) RotateBy();
    // A 3D turn: all three components are used.
    return autoreleasedOrNull(
        action, action != nullptr && action->initWithDuration(duration, deltaAngle3D, true));
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle, bool is3D) {
    ActionInterval::initWithDuration(duration);
    _deltaAngle = deltaAngle;
    _is3D = is3D;
    return true;
}

RotateBy* RotateBy::clone() const {
    // Building directly keeps _is3D as it is; the float create would always clear it, and the Vec3
    // create would always set it.
    auto* action = new (std::nothrow) RotateBy();
    return autoreleasedOrNull(
        action, action != nullptr && action->initWithDuration(_duration, _deltaAngle, _is3D));
}

RotateBy* RotateBy::reverse() const {
    if (_is3D) {
        return create(_duration, Vec3(-_deltaAngle.x, -_deltaAngle.y, -_deltaAngle.z));
    }
    // A 2D reverse negates only X and Y; z is 0 here anyway.
    return create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        // Read per mode, so a 2D action never takes its start from the 3D rotation.
        _startAngle = getActionRotation(target, _is3D);
    }
}

void RotateBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    setActionRotation(_target, _is3D, _startAngle, _deltaAngle, t);
}

}  // namespace engine
