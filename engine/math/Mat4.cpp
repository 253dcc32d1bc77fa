/*
 * Builds column-major 4 × 4 matrices and works on them. Static factories fill a whole matrix in
 * dst, and decompose splits one into scale, rotation and translation. determinant and inverse
 * expand the same twelve 2 × 2 minors. kTolerance is shared: below it a scale stops decompose and
 * a determinant stops inverse. Products are built in a temporary, so an operand may also be the
 * result.
 */
#include "engine/math/Mat4.h"

#include <cmath>
#include <cstring>

#include "engine/math/MathUtils.h"

namespace engine {

namespace {

// Below this a determinant or scale is treated as zero.
constexpr float kTolerance = 2e-37f;

float length(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

Mat4::Mat4(const float* mat) {
    std::memcpy(m, mat, sizeof(m));
}

// zaxis points from target back to eye, so the view looks down negative z. yaxis is rebuilt from
// zaxis and xaxis, so the three axes are perpendicular even when up is not perpendicular to the
// view direction.
void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    Vec3 upVec = up;
    upVec.normalize();

    Vec3 zaxis;
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::cross(upVec, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    // The axes go in as rows of the rotation block, which is the transpose and so the inverse of
    // the camera's orientation.
    dst->m[0] = xaxis.x;
    dst->m[1] = yaxis.x;
    dst->m[2] = zaxis.x;
    dst->m[3] = 0.0f;

    dst->m[4] = xaxis.y;
    dst->m[5] = yaxis.y;
    dst->m[6] = zaxis.y;
    dst->m[7] = 0.0f;

    dst->m[8] = xaxis.z;
    dst->m[9] = yaxis.z;
    dst->m[10] = zaxis.z;
    dst->m[11] = 0.0f;

    // Each translation entry is minus that axis dotted with eye, so eye itself maps to the origin.
    dst->m[12] = -xaxis.dot(eye);
    dst->m[13] = -yaxis.dot(eye);
    dst->m[14] = -zaxis.dot(eye);
    dst->m[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane,
                             float zFarPlane, Mat4* dst) {
    // The half angle is formed in float, as every caller's angle is, so that 180 degrees lands
    // on the guard below.
    const float theta = fieldOfView * kDegreesToRadians * 0.5f;
    // At a half angle that is a multiple of 90 degrees the tangent is 0 or unbounded, so f below
    // would not be finite.
    if (std::fabs(std::fmod(static_cast<double>(theta), M_PI_2)) < 1e-6) {
        return;
    }
    // f is the cotangent of the half angle: a 90-degree field of view gives f = 1, so m[0] = 1 /
    // aspectRatio.
    const float f = 1.0f / std::tan(theta);
    const float depth = zFarPlane - zNearPlane;

    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = f / aspectRatio;
    dst->m[5] = f;
    // Together with m[14], this sends z = -zNearPlane to -1 and z = -zFarPlane to +1 once divided
    // by w, which m[11] sets to -z.
    dst->m[10] = -(zNearPlane + zFarPlane) / depth;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane / depth;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNearPlane, float zFarPlane, Mat4* dst) {
    std::memset(dst->m, 0, sizeof(dst->m));
    // Maps left to right onto -1 to 1. With left 0 and right 480, m[0] = 2/480 and m[12] = -1, so
    // x 0 goes to -1 and x 480 goes to 1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (bottom + top) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    // Doubled components let each entry of the unit-quaternion rotation matrix be a plain sum. The
    // identity quaternion (0, 0, 0, 1) gives the identity matrix.
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    dst->m[0] = 1.0f - yy2 - zz2;
    dst->m[1] = xy2 + wz2;
    dst->m[2] = xz2 - wy2;
    dst->m[3] = 0.0f;

    dst->m[4] = xy2 - wz2;
    dst->m[5] = 1.0f - xx2 - zz2;
    dst->m[6] = yz2 + wx2;
    dst->m[7] = 0.0f;

    dst->m[8] = xz2 + wy2;
    dst->m[9] = yz2 - wx2;
    dst->m[10] = 1.0f - xx2 - yy2;
    dst->m[11] = 0.0f;

    dst->m[12] = 0.0f;
    dst->m[13] = 0.0f;
    dst->m[14] = 0.0f;
    dst->m[15] = 1.0f;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst) {
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation) {
        translation->x = m[12];
        translation->y = m[13];
        translation->z = m[14];
    }
    if (!scale && !rotation) {
        return true;
    }

    // Each scale is the length of a column, so it is not negative until the sign flip below.
    const float scaleX = length(m[0], m[1], m[2]);
    const float scaleY = length(m[4], m[5], m[6]);
    float scaleZ = length(m[8], m[9], m[10]);
    // A mirrored matrix keeps its handedness by a negative z scale.
    if (determinant() < 0.0f) {
        scaleZ = -scaleZ;
    }
    if (scale) {
        scale->x = scaleX;
        scale->y = scaleY;
        scale->z = scaleZ;
    }
    if (!rotation) {
        return true;
    }
    // The columns are divided by these scales below, so a zero scale stops here before any
    // division.
    if (std::fabs(scaleX) < kTolerance || std::fabs(scaleY) < kTolerance ||
        std::fabs(scaleZ) < kTolerance) {
        return false;
    }

    // The unscaled columns: xaxis.y here is component y of column x.
    const Vec3 xaxis(m[0] / scaleX, m[1] / scaleX, m[2] / scaleX);
    const Vec3 yaxis(m[4] / scaleY, m[5] / scaleY, m[6] / scaleY);
    const Vec3 zaxis(m[8] / scaleZ, m[9] / scaleZ, m[10] / scaleZ);

    // For a pure rotation, trace is 4w². The identity gives trace 4, s = 0.25 and w = 1, with x, y
    // and z all 0.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    // Near a half-turn, w and the trace tend to 0. The branches below use the largest diagonal
    // entry instead, which keeps the square root's argument away from zero.
    if (trace > 1e-6f) {
        // s is 1 / (4w). Each off-diagonal difference equals 4w times one component, so
        // multiplying it by s gives that component.
        const float s = static_cast<float>(0.5 / std::sqrt(static_cast<double>(trace)));
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // Here the argument is 4x², so s is 1 / (4x) and x = 0.25 / s. The other two branches do
        // the same for y and z.
        const float s = static_cast<float>(
            0.5 / std::sqrt(static_cast<double>(1.0f + xaxis.x - yaxis.y - zaxis.z)));
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = static_cast<float>(
            0.5 / std::sqrt(static_cast<double>(1.0f + yaxis.y - xaxis.x - zaxis.z)));
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = static_cast<float>(
            0.5 / std::sqrt(static_cast<double>(1.0f + zaxis.z - xaxis.x - yaxis.y)));
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::isPlanar() const {
    // Tests the z-row entries fed by x and y (2, 6), the x and y entries of column z (8, 9), and
    // the bottom row (3, 7, 11, 15). m[10] and m[14] are left free.
    return m[2] == 0.0f && m[3] == 0.0f && m[6] == 0.0f && m[7] == 0.0f && m[8] == 0.0f &&
           m[9] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

float Mat4::determinant() const {
    // 2 × 2 minors of the upper two rows (a) and the lower two rows (b).
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];
    // Laplace expansion by complementary minors: each minor of columns 0 and 1 pairs with the
    // minor of columns 2 and 3 on the remaining two rows, with alternating signs.
    return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
}

bool Mat4::getRotation(Quaternion* rotation) const {
    return decompose(nullptr, rotation, nullptr);
}

bool Mat4::inverse() {
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];

    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    // Returning here, before any write to m, is what leaves a singular matrix as it was.
    if (std::fabs(det) <= kTolerance) {
        return false;
    }

    // The adjugate, from the same minors.
    Mat4 inv;
    inv.m[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    inv.m[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    inv.m[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    inv.m[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;

    inv.m[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    inv.m[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    inv.m[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    inv.m[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;

    inv.m[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    inv.m[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    inv.m[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    inv.m[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;

    inv.m[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    inv.m[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    inv.m[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    inv.m[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    const float k = 1.0f / det;
    for (int i = 0; i < 16; ++i) {
        m[i] = inv.m[i] * k;
    }
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 mat(*this);
    mat.inverse();
    return mat;
}

void Mat4::multiply(const Mat4& mat) {
    multiply(*this, mat, this);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    // Built in a temporary so that dst may alias an operand.
    float product[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Entry (r, c) is row r of m1 dotted with column c of m2. A row of m1 steps by 4 in
            // memory, while a column of m2 is contiguous.
            product[4 * c + r] = m1.m[r] * m2.m[4 * c] + m1.m[4 + r] * m2.m[4 * c + 1] +
                                 m1.m[8 + r] * m2.m[4 * c + 2] + m1.m[12 + r] * m2.m[4 * c + 3];
        }
    }
    std::memcpy(dst->m, product, sizeof(product));
}

Mat4 Mat4::operator*(const Mat4& mat) const {
    Mat4 result;
    multiply(*this, mat, &result);
    return result;
}

Mat4& Mat4::operator*=(const Mat4& mat) {
    multiply(mat);
    return *this;
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    // With w = 1 the translation is added, as for a point; with w = 0 it is not, as for a
    // direction. There is no division by w.
    const float rx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst->x = rx;
    dst->y = ry;
    dst->z = rz;
}

void Mat4::transformVector(Vec4* vector) const {
    transformVector(*vector, vector);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const {
    // Components are copied out first, so that writing dst->x cannot change the x read for later
    // rows when dst is the vector itself.
    const float x = vector.x;
    const float y = vector.y;
    const float z = vector.z;
    const float w = vector.w;
    dst->x = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    dst->y = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    dst->z = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst->w = x * m[3] + y * m[7] + z * m[11] + w * m[15];
}

void Mat4::translate(float x, float y, float z) {
    Mat4 t;
    createTranslation(x, y, z, &t);
    // this × T applies the translation first, in the matrix's local space. If this scales by 2,
    // translate(1, 0, 0) moves results by 2.
    multiply(t);
}

void Mat4::translate(const Vec3& t) {
    translate(t.x, t.y, t.z);
}

void Mat4::transpose() {
    for (int c = 0; c < 4; ++c) {
        // Starting r at c + 1 swaps each off-diagonal pair once and leaves the diagonal alone.
        for (int r = c + 1; r < 4; ++r) {
            const float tmp = m[4 * c + r];
            m[4 * c + r] = m[4 * r + c];
            m[4 * r + c] = tmp;
        }
    }
}

}  // namespace engine
