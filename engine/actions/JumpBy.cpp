/*
 * Moves a node along a distance in a set number of parabolic hops. Start records the node's
 * position, and each update rebuilds the position from that start plus the hop offset for t. Moves
 * made by anything else in between are folded into the start first.
 */
#include "engine/actions/JumpBy.h"

#include <cmath>
#include <new>

#include "engine/scene/Node.h"

namespace engine {

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps) {
    auto* action = new (std::nothrow) JumpBy();
    return autoreleasedOrNull(
        action, action != nullptr && action->initWithDuration(duration, position, height, jumps));
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    ActionInterval::initWithDuration(duration);
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const {
    return create(_duration, _delta, _height, _jumps);
}

JumpBy* JumpBy::reverse() const {
    return create(_duration, -_delta, _height, _jumps);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _previousPos = _startPosition = target->getPosition();
    }
}

void JumpBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // The share of the current hop already done. For example, with 2 jumps at t = 0.25, frac is
    // 0.5 and the height term is height * 4 * 0.25, which is the full height at mid-hop.
    const float frac = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    const float y = _height * 4.0f * frac * (1.0f - frac) + _delta.y * t;
    const float x = _delta.x * t;

    const Vec2& current = _target->getPosition();
    // Carries any move made by another action since the last update into the start, so the jump
    // stacks with it.
    _startPosition += current - _previousPos;
    const Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    _previousPos = position;
}

}  // namespace engine
