#pragma once

#include <string>

#include "engine/core/Clonable.h"
#include "engine/core/Ref.h"

namespace engine {

class Node;

/// Something that changes a node over time or at one instant. The action manager starts it on a
/// node, steps it once a frame until it is done and then stops it; an action never retains its
/// node and runs on one node at a time.
class Action : public Ref, public Clonable {
public:
    /// The tag of an action that the caller has not tagged.
    static const int INVALID_TAG = -1;

    ~Action() override;

    /// "<Action | Tag = %d" with the tag.
    virtual std::string getDescription() const;
    /// A new autoreleased action with the same parameters but none of the running state and no
    /// tag; null here.
    Action* clone() const override;
    /// A new autoreleased action that undoes this one; null where there is none.
    virtual Action* reverse() const;
    virtual bool isDone() const;
    /// Remembers the node as both the target and the original target.
    virtual void startWithTarget(Node* target);
    /// Forgets the target; the original target stays.
    virtual void stop();
    /// One frame's worth of the action, dt seconds long.
    virtual void step(float dt);
    /// Sets the target to where it is at normalised time t (0 at the start, 1 at the end).
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action();

    Node* _originalTarget;
    Node* _target;
    int _tag;
};

}  // namespace engine
