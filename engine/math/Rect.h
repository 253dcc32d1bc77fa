#pragma once

#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace engine {

/// An axis-aligned rectangle: origin (x, y) and size (width, height).
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() {}
    constexpr Rect(float x, float y, float width, float height)
        : origin(x, y), size(width, height) {}

    void setRect(float x, float y, float width, float height) {
        origin.x = x;
        origin.y = y;
        size.width = width;
        size.height = height;
    }

    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }

    /// Origins equal by Vec2::equals, width and height each within FLT_EPSILON.
    bool equals(const Rect& rect) const;

    /// Both edges count as inside.
    bool containsPoint(const Vec2& point) const;
};

}  // namespace engine
