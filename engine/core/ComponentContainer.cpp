/*
 * Keeps a node's components in a name-keyed reference map that is made lazily on the first add.
 * Adding sets the owner and calls onEnter after insertion. Removing runs onExit and clears the
 * owner before the map lets go: through detach for one component, and in bulk for removeAll. visit
 * steps each component from a retained snapshot, so an update may add or remove components while
 * the walk goes on.
 */
#include "engine/core/ComponentContainer.h"

#include <new>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() = default;

Component* ComponentContainer::get(const std::string& name) const {
    // With no map yet, every lookup answers null without making one.
    return _components ? _components->at(name) : nullptr;
}

bool ComponentContainer::add(Component* component) {
    if (component == nullptr) {
        logMessage("ComponentContainer::add: the component is null");
        return false;
    }
    if (!_components) {
        // Made on demand, so a node without components carries no map; a failed nothrow allocation
        // makes add fail.
        _components.reset(new (std::nothrow) Components());
        if (!_components) {
            return false;
        }
    }
    // Names are the key: a second component with a held name is refused and its owner left
    // untouched, and so is the same component added twice.
    if (_components->at(component->getName()) != nullptr) {
        return false;
    }
    component->setOwner(_owner);
    _components->insert(component->getName(), component);
    // onEnter runs after insertion, so the hook already finds the component held and its owner
    // set.
    component->onEnter();
    return true;
}

// The name is taken by value: when it is an entry's own key, as from remove, erasing that entry
// would otherwise leave it dangling.
void ComponentContainer::detach(std::string name, Component* component) {
    // Kept alive through onExit, which may itself change the container.
    const RefPtr<Component> held(component);
    component->onExit();
    component->setOwner(nullptr);
    _components->erase(name);
}

bool ComponentContainer::removeByName(const std::string& name) {
    if (!_components) {
        return false;
    }
    Component* component = _components->at(name);
    if (component == nullptr) {
        return false;
    }
    detach(name, component);
    return true;
}

bool ComponentContainer::remove(Component* component) {
    if (!_components) {
        return false;
    }
    // A linear search by pointer, since the map is keyed by name; the loop stops right after
    // detach because erasing invalidates the iterator.
    for (const auto& entry : *_components) {
        if (entry.second == component) {
            detach(entry.first, component);
            break;
        }
    }
    return true;
}

void ComponentContainer::removeAll() {
    if (!_components) {
        return;
    }
    // The map is taken out first, so a component's onExit cannot change it under the loop.
    std::unique_ptr<Components> components = std::move(_components);
    // Every onExit runs first; the components are then released together when the taken map is
    // destroyed below.
    for (const auto& entry : *components) {
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
    components.reset();
    // Reached whenever a map existed, and it needs a non-null owner.
    _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float delta) {
    if (!_components) {
        return;
    }
    // Holds the owner, so an update that lets go of the node cannot destroy it in the middle of
    // the walk.
    const RefPtr<Node> owner(_owner);
    // A component's update may add or remove components: the loop walks a retained snapshot,
    // letting go of each component once it has been updated.
    std::vector<RefPtr<Component>> components;
    components.reserve(_components->size());
    for (const auto& entry : *_components) {
        components.emplace_back(entry.second);
    }
    for (RefPtr<Component>& component : components) {
        component->update(delta);
        component.reset();
    }
}

bool ComponentContainer::isEmpty() const {
    // True both before the first add and after everything has been removed.
    return !_components || _components->empty();
}

}  // namespace engine
