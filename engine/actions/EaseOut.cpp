#include "engine/actions/EaseOut.h"

#include <new>

#include "engine/actions/TweenFunction.h"

namespace engine {

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    auto* ease = new (std::nothrow) EaseOut();
    return autoreleasedOrNull(ease, ease != nullptr && ease->initWithAction(action, rate));
}

EaseOut* EaseOut::clone() const {
    return create(_inner->clone(), _rate);
}

EaseOut* EaseOut::reverse() const {
    // The reverse of an interval action is one too; anything else cannot be eased.
    return create(dynamic_cast<ActionInterval*>(_inner->reverse()), 1.0f / _rate);
}

void EaseOut::update(float t) {
    _inner->update(clampTime(tweenEaseOut(t, _rate)));
}

}  // namespace engine
