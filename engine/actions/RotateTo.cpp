/*
 * Turns a node to an angle the shorter way. Start reads the current rotation and reduces each
 * axis's start angle. It then sets the difference to turn through, and update turns through that
 * difference from the reduced start.
 */
#include "engine/actions/RotateTo.h"

#include <cmath>
#include <new>

#include "engine/actions/ActionRotation.h"

namespace engine {

RotateTo* RotateTo::create(float duration, float dstAngle) {
    auto* action = new (std::nothrow) RotateTo();
    // A 2D turn to the same X and Y angle. The z destination is 0, but the z difference it
    // produces is computed and passed on all the same.
    return autoreleasedOrNull(
        action, action != nullptr &&
                    action->initWithDuration(duration, Vec3(dstAngle, dstAngle, 0.0f), false));
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle, bool is3D) {
    ActionInterval::initWithDuration(duration);
    _dstAngle = dstAngle;
    _is3D = is3D;
    return true;
}

RotateTo* RotateTo::clone() const {
    // Building directly keeps _is3D as stored.
    auto* action = new (std::nothrow) RotateTo();
    return autoreleasedOrNull(
        action, action != nullptr && action->initWithDuration(_duration, _dstAngle, _is3D));
}

RotateTo* RotateTo::reverse() const {
    return nullptr;
}

void RotateTo::calculateAngles(float& startAngle, float& diffAngle, float dstAngle) {
    // The remainder keeps the sign of the start angle either way.
    startAngle = startAngle > 0.0f ? std::fmod(startAngle, 360.0f) : std::fmod(startAngle, -360.0f);
    // For example, a start of 370 reduces to 10, so a destination of 0 gives -10. A start of -350
    // keeps its sign, and a destination of 0 gives 350, which folds to -10.
    diffAngle = dstAngle - startAngle;
    // Strict comparisons: a half turn either way is taken as asked. The frame's quarter turns
    // rely on this exact folding.
    if (diffAngle > 180.0f) {
        // For example, a start of 0 and a destination of 270 gives 270, which becomes -90, a
        // quarter turn back.
        diffAngle -= 360.0f;
    }
    if (diffAngle < -180.0f) {
        diffAngle += 360.0f;
    }
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    _startAngle = getActionRotation(target, _is3D);
    // Each axis is reduced and folded on its own. _startAngle is overwritten with the reduced
    // value that update starts from.
    calculateAngles(_startAngle.x, _diffAngle.x, _dstAngle.x);
    calculateAngles(_startAngle.y, _diffAngle.y, _dstAngle.y);
    calculateAngles(_startAngle.z, _diffAngle.z, _dstAngle.z);
}

void RotateTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    setActionRotation(_target, _is3D, _startAngle, _diffAngle, t);
}

}  // namespace engine
