#pragma once

#include "engine/core/Ref.h"

namespace engine {

class Node;

/// Something that happened, handed to the event dispatcher and passed on to the listeners that
/// want it.
class Event : public Ref {
public:
    enum class Type : int {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    /// Keeps the event from every listener after the one being called.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    /// The node of the listener being called; null for listeners registered with a fixed priority.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }

protected:
    Type _type;
    bool _isStopped;
    Node* _currentTarget;
};

}  // namespace engine
