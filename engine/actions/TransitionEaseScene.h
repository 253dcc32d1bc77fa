#pragma once

namespace engine {

class ActionInterval;

/// A transition whose main action is eased.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;

    /// The transition's main action wrapped in its ease.
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

}  // namespace engine
