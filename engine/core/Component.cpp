#include "engine/core/Component.h"

#include <new>

namespace engine {

Component::Component() : _owner(nullptr) {}

Component::~Component() = default;

Component* Component::create() {
    Component* component = new (std::nothrow) Component();
    if (component != nullptr && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

bool Component::init() {
    return true;
}

void Component::onEnter() {}

void Component::onExit() {}

void Component::update(float) {}

}  // namespace engine
