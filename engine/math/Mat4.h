#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

namespace engine {

/// A 4 × 4 matrix stored column-major: element (row r, column c) is m[4c + r], the translation
/// is in m[12], m[13], m[14]. A product A × B applies B first.
class Mat4 {
public:
    float m[16];

    static const Mat4 IDENTITY;

    /// The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    /// From 16 floats in column-major order.
    explicit Mat4(const float* mat);

    /// A view matrix at eye looking at target.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    /// A perspective projection; fieldOfView in degrees. dst is left untouched for a field of
    /// view that is a multiple of 180 degrees (no finite projection exists).
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane,
                                  float zFarPlane, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    static void createRotation(const Quaternion& q, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);

    /// Splits into scale, rotation and translation; any of them may be null. False (with the
    /// rotation untouched) when a rotation is asked of a matrix with a zero scale.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    float determinant() const;
    /// Whether the matrix keeps the plane z = 0 as a plane of its own: no turn out of it and no
    /// perspective, so the products with those zero entries can be left out.
    bool isPlanar() const;
    /// decompose with only the rotation asked.
    bool getRotation(Quaternion* rotation) const;

    /// Inverts in place; false, with the matrix unchanged, when it is singular.
    bool inverse();
    /// A copy, inverted (the copy stays unchanged when singular).
    Mat4 getInversed() const;

    /// this = this × mat.
    void multiply(const Mat4& mat);
    /// dst = m1 × m2; dst may be one of the operands.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    Mat4 operator*(const Mat4& mat) const;
    Mat4& operator*=(const Mat4& mat);

    /// The first three components of this × (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    /// vector = this × vector.
    void transformVector(Vec4* vector) const;
    /// dst = this × vector; dst may be the vector itself.
    void transformVector(const Vec4& vector, Vec4* dst) const;

    /// this = this × translation.
    void translate(float x, float y, float z);
    void translate(const Vec3& t);
    void transpose();
};

inline constexpr Mat4 Mat4::IDENTITY{};

}  // namespace engine
