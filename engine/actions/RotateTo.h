#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Vec3.h"

namespace engine {

/// Turns its node to an angle the shorter way: the start angle is reduced modulo 360 (keeping
/// its sign) and a difference beyond 180 degrees either way is folded back by a full turn. A
/// difference of exactly 180 or -180 stays as it is, and the destination itself is not reduced.
class RotateTo : public ActionInterval {
public:
    /// The same angle for the X and the Y rotation, in degrees.
    static RotateTo* create(float duration, float dstAngle);

    bool initWithDuration(float duration, const Vec3& dstAngle, bool is3D);

    RotateTo* clone() const override;
    /// Null: a turn to an angle has no reverse.
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;

    /// Reduces the start angle of one axis and sets the difference to turn through.
    static void calculateAngles(float& startAngle, float& diffAngle, float dstAngle);

    bool _is3D = false;
    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

}  // namespace engine
