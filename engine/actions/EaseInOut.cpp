#include "engine/actions/EaseInOut.h"

#include <new>

#include "engine/actions/TweenFunction.h"

namespace engine {

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    auto* ease = new (std::nothrow) EaseInOut();
    return autoreleasedOrNull(ease, ease != nullptr && ease->initWithAction(action, rate));
}

EaseInOut* EaseInOut::clone() const {
    return create(_inner->clone(), _rate);
}

EaseInOut* EaseInOut::reverse() const {
    // The reverse of an interval action is one too; anything else cannot be eased.
    return create(dynamic_cast<ActionInterval*>(_inner->reverse()), _rate);
}

void EaseInOut::update(float t) {
    _inner->update(clampTime(tweenEaseInOut(t, _rate)));
}

}  // namespace engine
