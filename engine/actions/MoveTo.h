#pragma once

#include "engine/actions/MoveBy.h"

namespace engine {

/// Moves its node to a position: the distance is measured when the action starts, and the move
/// then stacks as a move-by does.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    bool initWithDuration(float duration, const Vec3& position);

    MoveTo* clone() const override;
    /// Null: a move to a place has no reverse.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec3 _endPosition;
};

}  // namespace engine
