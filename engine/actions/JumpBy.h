#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Vec2.h"

namespace engine {

/// Moves its node by a distance in a number of parabolic jumps of a height. Jumps stack with
/// other moves of the node, in 2D, as moves do.
class JumpBy : public ActionInterval {
public:
    /// The number of jumps should not be negative.
    static JumpBy* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpBy* clone() const override;
    /// The same jumps back along the negated distance.
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy() = default;

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 0;
    Vec2 _previousPos;
};

}  // namespace engine
