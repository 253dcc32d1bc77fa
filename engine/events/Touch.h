#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vec2.h"

namespace engine {

/// One finger on the screen, from the touch that began it to the one that ended or cancelled it.
/// Points are in view coordinates (origin top-left) in design-resolution units.
class Touch : public Ref {
public:
    Touch();
    ~Touch() override;

    /// Moves the touch to (x, y); the first call also fixes the start point there.
    void setTouchInfo(int id, float x, float y);

    /// The touch slot, 0 to 14.
    int getID() const { return _id; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    /// The current point in GL coordinates (origin bottom-left).
    Vec2 getLocation() const;

private:
    int _id;
    bool _startPointCaptured;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace engine
