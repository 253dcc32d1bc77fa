#pragma once

#include "host/Geometry.h"

namespace host {

/// The screen the program shows on: its size in points and its pixels per point.
class Screen {
public:
    static Screen& mainScreen();

    /// 1, 2 or 3; other values are refused (false).
    double getScale() const { return _scale; }
    bool setScale(double scale);

    /// The screen's rectangle in points; origin (0, 0). Empty sizes are refused (false).
    const Rect& getBounds() const { return _bounds; }
    bool setSize(const Size& size);

private:
    Screen() = default;

    double _scale = 1.0;
    Rect _bounds = makeRect(0, 0, 640, 960);
};

}  // namespace host
