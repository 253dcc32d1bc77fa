#include "engine/actions/FadeOut.h"

#include <new>

#include "engine/actions/FadeIn.h"

namespace engine {

FadeOut* FadeOut::create(float duration) {
    auto* action = new (std::nothrow) FadeOut();
    return autoreleasedOrNull(action, action != nullptr && action->initWithDuration(duration, 0));
}

void FadeOut::setReverseAction(FadeTo* ac) {
    // Held so that the partner's starting opacity can still be read when this fade starts, even
    // after everything else let go of the partner. A link only ever points to the older action,
    // so no cycle forms.
    _reverseAction = ac;
}

FadeOut* FadeOut::clone() const {
    return create(_duration);
}

FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(_duration);
    if (action != nullptr) {
        action->setReverseAction(const_cast<FadeOut*>(this));
    }
    return action;
}

void FadeOut::startWithTarget(Node* target) {
    _toOpacity = _reverseAction != nullptr ? _reverseAction->_fromOpacity : 0;
    FadeTo::startWithTarget(target);
}

}  // namespace engine
