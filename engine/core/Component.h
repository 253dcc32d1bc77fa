#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace engine {

class Node;

/// A named piece of behaviour that a node carries in its component container: the container
/// tells it when it joins (onEnter) and leaves (onExit) and steps it with the node's update.
class Component : public Ref {
public:
    static Component* create();

    ~Component() override;
    virtual bool init();

    virtual void onEnter();
    virtual void onExit();
    virtual void update(float delta);

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    /// The node that carries the component; not retained.
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

protected:
    Component();

    Node* _owner;
    std::string _name;
};

}  // namespace engine
