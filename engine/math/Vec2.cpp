#include "engine/math/Vec2.h"

#include <cfloat>
#include <cmath>

namespace engine {

Vec2 Vec2::getNormalized() const {
    float n = x * x + y * y;
    if (n == 1.0f) {
        return *this;
    }
    n = std::sqrt(n);
    // Too short to have a direction: dividing would only blow up rounding noise.
    if (n < 2e-37f) {
        return *this;
    }
    n = 1.0f / n;
    return Vec2(x * n, y * n);
}

bool Vec2::equals(const Vec2& v) const {
    return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
}

}  // namespace engine
