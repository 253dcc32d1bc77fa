#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Vec3.h"

namespace engine {

/// Turns its node in 3D as if a camera looked at it: a look-at matrix from the eye, the centre
/// and the up vector becomes the node's additional transform, applied about its anchor point.
/// The transform stays on the node after the action until something removes it.
class ActionCamera : public ActionInterval {
public:
    /// Duration 0, centre (0, 0, 0), eye (0, 0, FLT_EPSILON), up (0, 1, 0).
    ActionCamera();

    /// A new default camera action: nothing of this one is copied.
    ActionCamera* clone() const override;
    /// This action played backwards in time.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    /// Nothing: a plain camera action holds its eye still.
    void update(float t) override;

    const Vec3& getCenter() const { return _center; }
    const Vec3& getEye() const { return _eye; }
    const Vec3& getUp() const { return _up; }

protected:
    /// Installs the look-at matrix on the target, about its anchor point.
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

}  // namespace engine
