#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace engine {

/// Moves its node by a distance. Moves stack: whatever else moved the node since the last update
/// is carried into this action's start, so several moves on one node add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    bool initWithDuration(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    /// The same move with the distance negated.
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;

    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

}  // namespace engine
