#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Vec3.h"

namespace engine {

/// Turns its node by an angle from wherever it stands when the action starts.
class RotateBy : public ActionInterval {
public:
    /// The same angle for the X and the Y rotation, in degrees.
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y);
    /// A turn of the 3D rotation.
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    bool initWithDuration(float duration, const Vec3& deltaAngle, bool is3D);

    RotateBy* clone() const override;
    /// The same turn with the angles negated.
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

}  // namespace engine
