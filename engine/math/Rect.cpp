/*
 * Compares rectangles and tests whether a point lies inside, using the min and max edges.
 */
#include "engine/math/Rect.h"

namespace engine {

bool Rect::equals(const Rect& rect) const {
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::containsPoint(const Vec2& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() &&
           point.y <= getMaxY();
}

}  // namespace engine
