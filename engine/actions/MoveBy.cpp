/*
 * Moves a node by a distance over time. Start records the node's 3D position as both the start and
 * the last position set. Each update first adds whatever else moved the node since then, and then
 * places it at start + delta * t.
 */
#include "engine/actions/MoveBy.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine {

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    // A 2D distance leaves z untouched, because its z delta is 0.
    return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
    auto* action = new (std::nothrow) MoveBy();
    return autoreleasedOrNull(
        action, action != nullptr && action->initWithDuration(duration, deltaPosition));
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition) {
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const {
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const {
    return create(_duration, Vec3(-_positionDelta.x, -_positionDelta.y, -_positionDelta.z));
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _previousPosition = _startPosition = target->getPosition3D();
    }
}

void MoveBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    const Vec3 current = _target->getPosition3D();
    // For example, a start of (0,0,0) with a delta of (10,0,0) is set to (5,0,0) at t = 0.5. If
    // another action then pushes the node to (7,0,0), the next update at t = 0.6 shifts the start
    // to 2 and places the node at 8.
    _startPosition.x += current.x - _previousPosition.x;
    _startPosition.y += current.y - _previousPosition.y;
    _startPosition.z += current.z - _previousPosition.z;
    const Vec3 position(_startPosition.x + _positionDelta.x * t,
                        _startPosition.y + _positionDelta.y * t,
                        _startPosition.z + _positionDelta.z * t);
    _target->setPosition3D(position);
    _previousPosition = position;
}

}  // namespace engine
