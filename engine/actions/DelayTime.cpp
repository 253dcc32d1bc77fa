/*
 * Makes a timed action that only lasts its duration; clone and reverse both give a new delay of
 * the same length.
 */
#include "engine/actions/DelayTime.h"

#include <new>

namespace engine {

DelayTime* DelayTime::create(float d) {
    auto* action = new (std::nothrow) DelayTime();
    return autoreleasedOrNull(action, action != nullptr && action->initWithDuration(d));
}

DelayTime* DelayTime::clone() const {
    return create(_duration);
}

DelayTime* DelayTime::reverse() const {
    return create(_duration);
}

void DelayTime::update(float t) {}

}  // namespace engine
