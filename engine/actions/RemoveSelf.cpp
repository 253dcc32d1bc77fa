/*
 * Removes a node from its parent at once, on whatever t update receives. Cleanup is optional.
 * Reverse is the same removal.
 */
#include "engine/actions/RemoveSelf.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine {

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp) {
    auto* action = new (std::nothrow) RemoveSelf();
    return autoreleasedOrNull(action, action != nullptr && action->init(isNeedCleanUp));
}

bool RemoveSelf::init(bool isNeedCleanUp) {
    _isNeedCleanUp = isNeedCleanUp;
    return true;
}

RemoveSelf* RemoveSelf::clone() const {
    return create(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::reverse() const {
    return create(_isNeedCleanUp);
}

void RemoveSelf::update(float t) {
    if (_target != nullptr) {
        // Update can run more than once, so a node already removed is asked again.
        _target->removeFromParentAndCleanup(_isNeedCleanUp);
    }
}

}  // namespace engine
