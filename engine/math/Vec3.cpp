#include "engine/math/Vec3.h"

#include <cmath>

namespace engine {

void Vec3::cross(const Vec3& v1, const Vec3& v2, Vec3* dst) {
    const float cx = v1.y * v2.z - v1.z * v2.y;
    const float cy = v1.z * v2.x - v1.x * v2.z;
    const float cz = v1.x * v2.y - v1.y * v2.x;
    dst->x = cx;
    dst->y = cy;
    dst->z = cz;
}

void Vec3::subtract(const Vec3& v1, const Vec3& v2, Vec3* dst) {
    dst->x = v1.x - v2.x;
    dst->y = v1.y - v2.y;
    dst->z = v1.z - v2.z;
}

void Vec3::normalize() {
    float n = x * x + y * y + z * z;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    // Too short to have a direction: dividing would only blow up rounding noise.
    if (n < 2e-37f) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

}  // namespace engine
