#pragma once

namespace engine {

/// A point or 2D vector.
class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    /// This vector scaled to length 1; a unit or (near) zero vector comes back unchanged.
    Vec2 getNormalized() const;

    /// True when both components differ by less than FLT_EPSILON.
    bool equals(const Vec2& v) const;
};

inline Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}

}  // namespace engine
