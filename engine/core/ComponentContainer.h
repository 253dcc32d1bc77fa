#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/RefMap.h"

namespace engine {

class Node;

/// The named set of components a node carries. The map is made on the first add and holds one
/// reference to every component; the owner node is not retained.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    virtual ~ComponentContainer();

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    /// The component stored under name, or null.
    virtual Component* get(const std::string& name) const;
    /// False when a component of the same name is already held; else the component joins the
    /// owner (its onEnter runs) and true.
    virtual bool add(Component* component);
    /// False when no component has that name; else it leaves (onExit) and is released.
    virtual bool removeByName(const std::string& name);
    /// False only when the container holds nothing at all; a component that is not held is
    /// reported as removed.
    virtual bool remove(Component* component);
    /// Every component leaves and is released, and the owner's per-frame update is unscheduled.
    virtual void removeAll();
    /// Steps every component with the frame's time.
    virtual void visit(float delta);

    bool isEmpty() const;

private:
    using Components = RefMap<std::string, Component*>;

    // The component leaves the owner before the map lets go of it.
    void detach(std::string name, Component* component);

    std::unique_ptr<Components> _components;
    Node* _owner;
};

}  // namespace engine
