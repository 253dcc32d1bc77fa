#pragma once

#include <cstdint>

#include "engine/core/RefPtr.h"
#include "engine/math/Mat4.h"
#include "engine/math/Size.h"

namespace engine {

class Action;
class ActionInterval;
class NodeGrid;
class Node;
class Renderer;
class TransitionEaseScene;
class TransitionScene;

/// The grid node through which a tile transition draws a scene. It is no child of the
/// transition: the transition enters, leaves and visits it by hand.
class TransitionGridProxy {
public:
    /// Makes the grid node (null when it cannot be made).
    TransitionGridProxy();
    ~TransitionGridProxy();

    TransitionGridProxy(const TransitionGridProxy&) = delete;
    TransitionGridProxy& operator=(const TransitionGridProxy&) = delete;

    NodeGrid* get() const { return _proxy.get(); }

    /// The scene becomes the grid node's target and the grid node enters.
    void enter(Node* target);
    /// The grid node lets its target go and leaves.
    void exit();
    void visit(Renderer* renderer, const Mat4& transform, uint32_t flags);

    /// What a transition drawing through the grid node runs on it: the effect wrapped in the
    /// transition's ease, then the transition's finish, then the grid stopped, so that the
    /// scene draws plainly again. Null when the effect or the grid node could not be made.
    Action* timeline(ActionInterval* effect, TransitionEaseScene* ease,
                     TransitionScene* transition) const;

    /// Tiles of the tile transitions: 12 up and as many across as square tiles fit the window
    /// (none for a window without height).
    static Size tileGridSize();

private:
    RefPtr<NodeGrid> _proxy;
};

}  // namespace engine
