/*
 * Moves a node to a position by reusing the move-by machinery. Start measures the distance from
 * wherever the node stands then, and the inherited update drives it along that distance.
 */
#include "engine/actions/MoveTo.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine {

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    // The end's z is 0, so this move also drives the node's z to 0.
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    auto* action = new (std::nothrow) MoveTo();
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, position));
}

bool MoveTo::initWithDuration(float duration, const Vec3& position) {
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const {
    return create(_duration, _endPosition);
}

MoveTo* MoveTo::reverse() const {
    return nullptr;
}

void MoveTo::startWithTarget(Node* target) {
    // Records the start and previous positions first. The delta is then overwritten: a node at
    // (3,0,0) with an end of (10,0,0) gets a delta of (7,0,0).
    MoveBy::startWithTarget(target);
    if (target != nullptr) {
        const Vec3 position = target->getPosition3D();
        _positionDelta = Vec3(_endPosition.x - position.x, _endPosition.y - position.y,
                              _endPosition.z - position.z);
    }
}

}  // namespace engine
