#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/events/EventListener.h"

namespace engine {

class Event;
class EventCustom;
class EventListenerCustom;
class EventListenerVector;
class EventTouch;
class Node;

/// Delivers every event to the listeners that want it, in priority order: fixed priorities below
/// 0 ascending, then the scene-graph listeners from the node drawn last to the node drawn first,
/// then fixed priorities above 0 ascending. Listeners may be added, removed, paused and resumed at
/// any time, also from a callback it is running: additions made during a dispatch wait for its
/// end, removals only unregister until then, and a listener removed and added again meanwhile
/// takes its new place at that end, once. Main thread only.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    /// Removes every listener, also those of the internal ids.
    ~EventDispatcher() override;

    /// Nothing is dispatched while off; off at construction.
    void setDispatchEnabled(bool isEnabled) { _isEnabled = isEnabled; }

    /// Registers the listener for the node, ordered by the node's place in the scene graph; it
    /// stays paused until the node runs. A listener that is not available, already added, or
    /// whose type does not match a touch id is refused with a log line.
    void addListenerForNode(EventListener* listener, Node* node);
    /// Registers the listener with a fixed, non-zero priority, unpaused; lower runs first.
    void addListenerWithPriority(EventListener* listener, int fixedPriority);
    /// A custom listener of the event name added with fixed priority 1: autoreleased and held by
    /// the dispatcher. Null when it could not be made or was refused.
    EventListenerCustom* addCustomListener(const std::string& eventName,
                                           const std::function<void(EventCustom*)>& callback);

    /// Unregisters the listener and lets it go; during a dispatch it is let go at its end. A
    /// listener that is not registered (or null) is ignored.
    void removeListener(EventListener* listener);
    /// Removes the listeners of the node and, when recursive, of its descendants.
    void removeListenersForNode(Node* node, bool recursive = false);
    /// Removes every listener of the id, also those waiting to be added.
    void removeListenersForId(const EventListener::ListenerID& listenerId);
    /// Removes the listeners of every id but the internal ones.
    void removeAllListeners();

    void pauseListenersForNode(Node* node, bool recursive = false);
    void resumeListenersForNode(Node* node, bool recursive = false);
    /// The node's and its descendants' listeners are ordered again before the next dispatch.
    void setDirtyForNode(Node* node);

    void dispatchEvent(Event* event);

private:
    enum DirtyFlag : unsigned int {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
    };

    using ListenerList = std::vector<EventListener*>;

    /// The id whose listeners receive the event; the touch ids are not among them.
    static const EventListener::ListenerID& listenerIdForEvent(Event* event);

    /// Whether the listener may be registered now; logs why not.
    bool acceptsListener(EventListener* listener) const;
    void queueOrAddListener(EventListener* listener);
    void insertListener(EventListener* listener);
    void associateNodeAndListener(Node* node, EventListener* listener);
    /// Marks the listener unregistered and takes it off its node.
    void unregister(EventListener* listener);
    /// Unregisters the listeners of the list that match. They leave the list for released,
    /// taking the list's references with them, unless keep is set (during a dispatch); answers
    /// whether a listener that was registered stayed in the list.
    template <class Match>
    bool sweepListeners(ListenerList* list, const Match& match, bool keep, ListenerList* released);
    void dissociateNodeAndListener(Node* node, EventListener* listener);
    /// Sets the paused flag of the node's listeners, also those waiting to be added.
    void setPausedForNode(Node* node, bool paused, bool recursive);

    void setDirty(const EventListener::ListenerID& listenerId, unsigned int flag);
    void setDirtyForListenersOf(Node* node);
    /// Marks the ids of the listeners of the dirty nodes and of their descendants.
    void markDirtyNodesIds();
    void sortListeners(const EventListener::ListenerID& listenerId);
    void sortFixedListeners(const EventListener::ListenerID& listenerId);
    void sortSceneGraphListeners(const EventListener::ListenerID& listenerId, Node* root);
    void numberNodesBySceneOrder(Node* node, bool isRoot);

    /// Whether a walk calls the listener: enabled, unpaused and registered in the place the walk
    /// finds it.
    static bool takesPart(const EventListener* listener);
    void dispatchTouchEvent(EventTouch* event);
    /// Runs deliver for each listener that takes part, in priority order, until it answers true.
    template <class Deliver>
    void dispatchToListeners(EventListenerVector* listeners, const Deliver& deliver);
    /// At the end of the outermost dispatch: drops the listeners removed during it and registers
    /// those added during it.
    void applyPendingChanges();

    /// Takes the dispatcher out of a dispatch on every way out.
    class DispatchGuard;

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<EventListenerVector>>
        _listenerMap;
    std::unordered_map<EventListener::ListenerID, unsigned int> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<ListenerList>> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    /// Scratch of the node walk, in walk order: each node with listeners and its global Z.
    std::vector<std::pair<float, Node*>> _globalZOrderNodes;
    ListenerList _toAddedListeners;
    /// Nodes of this dispatcher whose listeners and descendants' listeners are ordered again
    /// before the next dispatch.
    std::unordered_set<Node*> _dirtyNodes;
    /// The nodes markDirtyNodesIds has still to reach; kept between dispatches, so that a frame
    /// that walks marked trees does not allocate.
    std::vector<Node*> _dirtyWalk;
    int _inDispatch = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
    /// Ids whose listeners were removed during a dispatch and still sit in their vectors.
    std::set<EventListener::ListenerID> _idsWithRemovals;
};

}  // namespace engine
