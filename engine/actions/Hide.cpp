/*
 * Hides a node at once: update makes the target invisible whatever t is. Reverse hands back a show
 * action, and create returns null only when allocation fails.
 */
#include "engine/actions/Hide.h"

#include <new>

#include "engine/actions/Show.h"
#include "engine/scene/Node.h"

namespace engine {

Hide* Hide::create() {
    return autoreleasedOrNull(new (std::nothrow) Hide(), true);
}

Hide* Hide::clone() const {
    return create();
}

ActionInstant* Hide::reverse() const {
    return Show::create();
}

void Hide::update(float t) {
    if (_target != nullptr) {
        _target->setVisible(false);
    }
}

}  // namespace engine
