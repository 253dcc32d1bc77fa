#pragma once

namespace host {

/// A point in points (the platform's unit), origin at the top left.
struct Point {
    double x = 0.0;
    double y = 0.0;
};

/// A width and a height in points.
struct Size {
    double width = 0.0;
    double height = 0.0;
};

/// An origin and a size in points.
struct Rect {
    Point origin;
    Size size;
};

inline Rect makeRect(double x, double y, double width, double height) {
    return Rect{Point{x, y}, Size{width, height}};
}

}  // namespace host
