#pragma once

#include "engine/core/Ref.h"

namespace engine {

class Action;
class Node;
struct ActionHashElement;

/// Runs the actions of every node: keeps one record per node that has actions, in the order in
/// which the nodes first got one, and steps each node's actions once a frame in the order they
/// were added. Actions and nodes may be removed while they are being stepped, and what the manager
/// lets go of may stop the actions of any node as it ends. A node is retained for as long as it
/// has a record.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    /// Releases every action (without stopping it) and every node still held.
    ~ActionManager() override;

    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    /// Keeps the action and starts it on target at once; both are held through the start. A node
    /// that has no record yet gets one with the given paused flag; an existing record keeps its
    /// flag. The action must not be running already.
    void addAction(Action* action, Node* target, bool paused);
    /// Releases every action of target without stopping it.
    void removeAllActionsFromTarget(Node* target);
    /// Releases every action of every node, without stopping them, and every node held. Nodes
    /// hold their manager in turn, so an owner that goes calls this rather than leave the
    /// manager and the nodes kept taken out with their actions holding one another.
    void removeAllActions();
    /// Releases the action from the node it was last started on.
    void removeAction(Action* action);
    /// The first action of target, in the order they were added, with that tag; null when none.
    Action* getActionByTag(int tag, const Node* target) const;
    /// How many actions target has, running or paused (a sequence counts as one).
    int getNumberOfRunningActionsInTarget(const Node* target) const;
    /// A paused node's actions stand still. A node without actions is left alone.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    /// Steps every action of every node that is not paused; a finished action is stopped and
    /// released in the same update by the node it finished on, also when its stop runs it on
    /// another node, which then keeps it. An action and its node are held through its step and
    /// its stop. A node whose actions all went during the update, also before its turn, is let go
    /// of at the end of its turn. An action that throws ends the update, and the manager then
    /// keeps what it kept before it, as at the end of an update. An update asked for from inside
    /// an update is ignored.
    void update(float dt);

private:
    template <class Record, class Owner>
    friend class HeldRecord;

    ActionHashElement* findElement(const Node* target) const;
    bool actionAllocWithHashElement(ActionHashElement* element);
    void removeActionAtIndex(int index, ActionHashElement* element);
    /// Keeps the action being stepped alive, once, until its step, or its stop when it is done,
    /// is over.
    void salvageCurrentAction(ActionHashElement* element);
    /// Stops the action being stepped, which is done, and takes it out.
    void stopFinishedAction(ActionHashElement* element, Action* action);
    /// Deletes a record left without actions once nothing holds it.
    void deleteIfEmpty(ActionHashElement* element);
    void deleteHashElement(ActionHashElement* element);

    ActionHashElement* _targets = nullptr;
    bool _updating = false;
};

}  // namespace engine
