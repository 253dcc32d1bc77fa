#include "engine/events/Touch.h"

#include "engine/core/Director.h"

namespace engine {

Touch::Touch() : _id(0), _startPointCaptured(false) {}

Touch::~Touch() = default;

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _prevPoint = _point;
    _point = Vec2(x, y);
    if (!_startPointCaptured) {
        // A fresh touch has not moved yet: it starts, was and is at the same place.
        _startPoint = _point;
        _startPointCaptured = true;
        _prevPoint = _point;
    }
}

Vec2 Touch::getLocation() const {
    return Director::getInstance()->convertToGL(_point);
}

}  // namespace engine
