/*
 * An instant action that makes its target visible on update, does nothing while no target is set,
 * clones to a fresh show and reverses to a hide.
 */
#include "engine/actions/Show.h"

#include <new>

#include "engine/actions/Hide.h"
#include "engine/scene/Node.h"

namespace engine {

Show* Show::create() {
    return autoreleasedOrNull(new (std::nothrow) Show(), true);
}

Show* Show::clone() const {
    return create();
}

ActionInstant* Show::reverse() const {
    return Hide::create();
}

void Show::update(float t) {
    if (_target != nullptr) {
        _target->setVisible(true);
    }
}

}  // namespace engine
