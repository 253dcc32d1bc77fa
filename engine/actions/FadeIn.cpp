#include "engine/actions/FadeIn.h"

#include <new>

#include "engine/actions/FadeOut.h"

namespace engine {

FadeIn* FadeIn::create(float duration) {
    auto* action = new (std::nothrow) FadeIn();
    return autoreleasedOrNull(action, action != nullptr && action->initWithDuration(duration, 255));
}

void FadeIn::setReverseAction(FadeTo* ac) {
    // Held so that the partner's starting opacity can still be read when this fade starts, even
    // after everything else let go of the partner. A link only ever points to the older action,
    // so no cycle forms.
    _reverseAction = ac;
}

FadeIn* FadeIn::clone() const {
    return create(_duration);
}

FadeTo* FadeIn::reverse() const {
    FadeOut* action = FadeOut::create(_duration);
    if (action != nullptr) {
        action->setReverseAction(const_cast<FadeIn*>(this));
    }
    return action;
}

void FadeIn::startWithTarget(Node* target) {
    _toOpacity = _reverseAction != nullptr ? _reverseAction->_fromOpacity : 255;
    FadeTo::startWithTarget(target);
}

}  // namespace engine
