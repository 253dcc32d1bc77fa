#pragma once

namespace engine {

/// A 3D position or direction.
class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }

    /// dst = v1 × v2; dst may be one of the operands.
    static void cross(const Vec3& v1, const Vec3& v2, Vec3* dst);

    /// dst = v1 − v2; dst may be one of the operands.
    static void subtract(const Vec3& v1, const Vec3& v2, Vec3* dst);

    /// Scales this vector to length 1 in place; a unit or (near) zero vector is left as it is.
    void normalize();
};

}  // namespace engine
