#pragma once

namespace engine {

/// A width and a height.
class Size {
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    Size operator/(float a) const { return Size(width / a, height / a); }

    /// True when width and height each differ by less than FLT_EPSILON.
    bool equals(const Size& target) const;
};

}  // namespace engine
