/*
 * Compares sizes within FLT_EPSILON; when both values are 1 or more, this means exactly equal.
 */
#include "engine/math/Size.h"

#include <cfloat>
#include <cmath>

namespace engine {

bool Size::equals(const Size& target) const {
    return std::fabs(width - target.width) < FLT_EPSILON &&
           std::fabs(height - target.height) < FLT_EPSILON;
}

}  // namespace engine
