#include "engine/actions/ExtraAction.h"

#include <new>

namespace engine {

ExtraAction* ExtraAction::create() {
    // Not a timed action: its duration stays 0.
    return autoreleasedOrNull(new (std::nothrow) ExtraAction(), true);
}

ExtraAction* ExtraAction::clone() const {
    return create();
}

ExtraAction* ExtraAction::reverse() const {
    return create();
}

void ExtraAction::step(float dt) {}

void ExtraAction::update(float t) {}

}  // namespace engine
