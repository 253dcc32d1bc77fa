#pragma once

namespace engine {

class Mat4;

/// A rotation (x, y, z, w); the default is the identity (0, 0, 0, 1).
class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    /// The rotation part of a matrix (Mat4::getRotation); dst is left alone when the matrix
    /// has a zero scale.
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
};

}  // namespace engine
