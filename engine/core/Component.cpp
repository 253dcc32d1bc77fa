/*
 * The base component, whose lifecycle hooks do nothing and whose init always succeeds; create
 * passes a nothrow allocation and that success to autoreleasedOrNull.
 */
#include "engine/core/Component.h"

#include <new>

namespace engine {

Component::Component() : _owner(nullptr) {}

Component::~Component() = default;

Component* Component::create() {
    Component* component = new (std::nothrow) Component();
    return autoreleasedOrNull(component, component != nullptr && component->init());
}

bool Component::init() {
    return true;
}

void Component::onEnter() {}

void Component::onExit() {}

void Component::update(float) {}

}  // namespace engine
