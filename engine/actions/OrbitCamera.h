#pragma once

#include "engine/actions/ActionCamera.h"

namespace engine {

/// Moves the camera's eye over a sphere around the centre: radius, zenith (angle Z) and azimuth
/// (angle X), each with a change over the duration. Angles are in degrees. The radius counts in
/// units of FLT_EPSILON, so only the direction of the eye matters to the picture.
class OrbitCamera : public ActionCamera {
public:
    /// A radius or angle that is not a number takes the one measured from the eye at start.
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ,
                               float deltaAngleZ, float angleX, float deltaAngleX);

    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    /// The eye's place around the centre: radius (in FLT_EPSILON units), zenith and azimuth in
    /// radians.
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth) const;

protected:
    OrbitCamera();

    float _radius;
    float _deltaRadius;
    float _angleZ;
    float _deltaAngleZ;
    float _angleX;
    float _deltaAngleX;
    float _radZ;
    float _radDeltaZ;
    float _radX;
    float _radDeltaX;
};

}  // namespace engine
