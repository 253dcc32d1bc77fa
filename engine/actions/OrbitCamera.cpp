/*
 * Orbits the camera's eye around its centre on a sphere. Init stores the radius and angles and
 * converts only the angle changes to radians. Start fills any radius or angle that is not a number
 * from the eye's measured place, then converts the start angles. Update turns the interpolated
 * spherical values back into an eye position. The radius is stored divided by FLT_EPSILON and
 * multiplied back on update, so measuring the eye and placing it again gives the same point.
 */
#include "engine/actions/OrbitCamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "engine/math/MathUtils.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Rounding can carry a ratio of lengths a hair past 1, where acosf and asinf have no answer.
float clampUnit(float value) {
    return std::min(1.0f, std::max(-1.0f, value));
}

}  // namespace

OrbitCamera::OrbitCamera()
    : _radius(0.0f),
      _deltaRadius(0.0f),
      _angleZ(0.0f),
      _deltaAngleZ(0.0f),
      _angleX(0.0f),
      _deltaAngleX(0.0f),
      _radZ(0.0f),
      _radDeltaZ(0.0f),
      _radX(0.0f),
      _radDeltaX(0.0f) {}

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ,
                                 float deltaAngleZ, float angleX, float deltaAngleX) {
    auto* camera = new (std::nothrow) OrbitCamera();
    return autoreleasedOrNull(
        camera, camera != nullptr && camera->initWithDuration(t, radius, deltaRadius, angleZ,
                                                              deltaAngleZ, angleX, deltaAngleX));
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ,
                                   float deltaAngleZ, float angleX, float deltaAngleX) {
    // A failed base init leaves every orbit field at the constructor's zeros.
    if (!ActionInterval::initWithDuration(t)) {
        return false;
    }
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // The start angles are not converted here, because they may still be NaN until start measures
    // them.
    _radDeltaZ = deltaAngleZ * kDegreesToRadians;
    _radDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

OrbitCamera* OrbitCamera::clone() const {
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target) {
    ActionCamera::startWithTarget(target);

    float radius = 0.0f;
    float zenith = 0.0f;
    float azimuth = 0.0f;
    // Measures the eye relative to the centre; the results are used only for fields left as NaN.
    sphericalRadius(&radius, &zenith, &azimuth);
    if (std::isnan(_radius)) {
        _radius = radius;
    }
    if (std::isnan(_angleZ)) {
        _angleZ = zenith * kRadiansToDegrees;
    }
    if (std::isnan(_angleX)) {
        _angleX = azimuth * kRadiansToDegrees;
    }
    _radZ = _angleZ * kDegreesToRadians;
    _radX = _angleX * kDegreesToRadians;
}

void OrbitCamera::update(float t) {
    // Undoes the division in sphericalRadius: a measured length of 1 is stored as 1 / FLT_EPSILON
    // and comes back as 1 here.
    const float r = (_radius + _deltaRadius * t) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * t;
    const float xa = _radX + _radDeltaX * t;

    // Standard spherical to Cartesian conversion with za as zenith and xa as azimuth. For example,
    // za = xa = pi/2 with r = 1 places the eye at centre + (0,1,0).
    _eye.x = _center.x + r * std::sin(za) * std::cos(xa);
    _eye.y = _center.y + r * std::sin(za) * std::sin(xa);
    _eye.z = _center.z + r * std::cos(za);
    updateTransform();
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) const {
    const float x = _eye.x - _center.x;
    const float y = _eye.y - _center.y;
    const float z = _eye.z - _center.z;

    float r = std::sqrt(x * x + y * y + z * z);
    float s = std::sqrt(x * x + y * y);
    // An eye sitting on the centre would divide by zero. It measures as zenith pi/2, azimuth 0 and
    // a stored radius of 1.
    if (r == 0.0f) {
        r = FLT_EPSILON;
    }
    // An eye straight above or below the centre has no horizontal part, so it gets azimuth 0.
    if (s == 0.0f) {
        s = FLT_EPSILON;
    }

    *zenith = std::acos(clampUnit(z / r));
    // asin only covers -pi/2..pi/2, so an eye with negative x is mirrored to pi - turn. For
    // example, x = -1, y = 0 gives an azimuth of pi.
    const float turn = std::asin(clampUnit(y / s));
    *azimuth = x < 0.0f ? kPi - turn : turn;
    *newRadius = r / FLT_EPSILON;
}

}  // namespace engine
