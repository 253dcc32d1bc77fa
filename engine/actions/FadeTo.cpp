#include "engine/actions/FadeTo.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* action = new (std::nothrow) FadeTo();
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, opacity));
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const {
    return create(_duration, _toOpacity);
}

FadeTo* FadeTo::reverse() const {
    return nullptr;
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _fromOpacity = target->getOpacity();
    }
}

void FadeTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // Computed in float and truncated toward zero (255 to 0 at 0.5 gives 127); bytes are never
    // subtracted. A time outside [0, 1] from a caller is held to the byte range.
    const float from = _fromOpacity;
    float opacity = from + (static_cast<float>(_toOpacity) - from) * t;
    if (!(opacity >= 0.0f)) {
        opacity = 0.0f;
    } else if (opacity > 255.0f) {
        opacity = 255.0f;
    }
    _target->setOpacity(static_cast<uint8_t>(opacity));
}

}  // namespace engine
