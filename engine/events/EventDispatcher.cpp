#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/HeldCallback.h"
#include "engine/core/Log.h"
#include "engine/events/Event.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerAcceleration.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/EventListenerVector.h"
#include "engine/events/EventTouch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Listeners added while an event is being dispatched; more than a callback normally adds.
constexpr std::size_t kDeferredCapacity = 50;

// The ids are made on first use, so nothing depends on the order of static initialisation.
const std::string& touchOneByOneId() {
    static const std::string id(EventListenerTouchOneByOne::LISTENER_ID);
    return id;
}

const std::string& touchAllAtOnceId() {
    static const std::string id(EventListenerTouchAllAtOnce::LISTENER_ID);
    return id;
}

// Global Z in ascending order; a NaN sorts after every number, so the order stays strict.
bool globalZLess(const std::pair<float, Node*>& a, const std::pair<float, Node*>& b) {
    return !std::isnan(a.first) && (std::isnan(b.first) || a.first < b.first);
}

// Lets go of the dispatcher's references to listeners taken out of its tables, once the tables
// are consistent again: a listener's end may call back into the dispatcher.
void releaseAll(const std::vector<EventListener*>& released) {
    for (EventListener* listener : released) {
        listener->release();
    }
}

}  // namespace

class EventDispatcher::DispatchGuard {
public:
    explicit DispatchGuard(EventDispatcher* dispatcher) : _dispatcher(dispatcher) {
        ++_dispatcher->_inDispatch;
    }
    // The count goes down before the hold is let go.
    ~DispatchGuard() { --_dispatcher->_inDispatch; }

    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    // A callback may let go of the dispatcher's last owner; it lives until the walk is over.
    const RefPtr<EventDispatcher> _dispatcher;
};

EventDispatcher::EventDispatcher() {
    _toAddedListeners.reserve(kDeferredCapacity);
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // Nothing survives the dispatcher, the internal ids included.
    _internalCustomListenerIDs.clear();
    removeAllListeners();
}

// ---- adding ----

bool EventDispatcher::acceptsListener(EventListener* listener) const {
    if (!listener->checkAvailable()) {
        logMessage("EventDispatcher: a listener without the callbacks it needs was not added");
        return false;
    }
    if (listener->isRegistered()) {
        logMessage("EventDispatcher: a listener can be added only once");
        return false;
    }
    // The touch walk reads the listeners of the touch ids as touch listeners.
    const EventListener::ListenerID& id = listener->getListenerID();
    if ((id == touchOneByOneId() && listener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) ||
        (id == touchAllAtOnceId() &&
         listener->getType() != EventListener::Type::TOUCH_ALL_AT_ONCE)) {
        logMessage("EventDispatcher: the id '%s' is reserved for touch listeners", id.c_str());
        return false;
    }
    return true;
}

void EventDispatcher::addListenerForNode(EventListener* listener, Node* node) {
    if (listener == nullptr || node == nullptr) {
        logMessage("EventDispatcher::addListenerForNode: the listener or the node is null");
        return;
    }
    if (!acceptsListener(listener)) {
        return;
    }
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    queueOrAddListener(listener);
}

void EventDispatcher::addListenerWithPriority(EventListener* listener, int fixedPriority) {
    if (listener == nullptr) {
        logMessage("EventDispatcher::addListenerWithPriority: the listener is null");
        return;
    }
    if (fixedPriority == 0) {
        logMessage(
            "EventDispatcher::addListenerWithPriority: priority 0 is kept for listeners of "
            "nodes");
        return;
    }
    if (!acceptsListener(listener)) {
        return;
    }
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setPaused(false);
    queueOrAddListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomListener(
    const std::string& eventName, const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener == nullptr) {
        return nullptr;
    }
    addListenerWithPriority(listener, 1);
    return listener->isRegistered() ? listener : nullptr;
}

void EventDispatcher::queueOrAddListener(EventListener* listener) {
    listener->retain();
    if (_inDispatch > 0) {
        // Also when it was removed during this dispatch and still sits in its old place: the
        // end of the outermost dispatch drops that place before it adds the waiting listeners.
        listener->setRegistration(EventListener::Registration::WAITING);
        _toAddedListeners.push_back(listener);
    } else {
        insertListener(listener);
    }
}

void EventDispatcher::insertListener(EventListener* listener) {
    listener->setRegistration(EventListener::Registration::IN_PLACE);
    const EventListener::ListenerID& id = listener->getListenerID();
    std::unique_ptr<EventListenerVector>& record = _listenerMap[id];
    if (!record) {
        record = std::make_unique<EventListenerVector>();
    }
    record->push_back(listener);

    if (listener->getFixedPriority() == 0) {
        setDirty(id, SCENE_GRAPH_PRIORITY);
        Node* node = listener->getAssociatedNode();
        associateNodeAndListener(node, listener);
        if (node->isRunning()) {
            resumeListenersForNode(node);
        }
    } else {
        setDirty(id, FIXED_PRIORITY);
    }
}

void EventDispatcher::associateNodeAndListener(Node* node, EventListener* listener) {
    std::unique_ptr<ListenerList>& listeners = _nodeListenersMap[node];
    if (!listeners) {
        listeners = std::make_unique<ListenerList>();
    }
    listeners->push_back(listener);
}

void EventDispatcher::dissociateNodeAndListener(Node* node, EventListener* listener) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) {
        return;
    }
    ListenerList& listeners = *found->second;
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end()) {
        listeners.erase(it);
    }
    if (listeners.empty()) {
        _nodeListenersMap.erase(found);
    }
}

// ---- removing ----

void EventDispatcher::unregister(EventListener* listener) {
    listener->setRegistration(EventListener::Registration::NONE);
    if (Node* node = listener->getAssociatedNode()) {
        dissociateNodeAndListener(node, listener);
        listener->setAssociatedNode(nullptr);
    }
}

template <class Match>
bool EventDispatcher::sweepListeners(ListenerList* list, const Match& match, bool keep,
                                     ListenerList* released) {
    bool keptRegistered = false;
    for (auto it = list->begin(); it != list->end();) {
        EventListener* listener = *it;
        if (!match(listener)) {
            ++it;
            continue;
        }
        keptRegistered = keptRegistered || (keep && listener->isRegistered());
        unregister(listener);
        if (keep) {
            ++it;
        } else {
            released->push_back(listener);
            it = list->erase(it);
        }
    }
    return keptRegistered;
}

void EventDispatcher::removeListener(EventListener* listener) {
    if (listener == nullptr || !listener->isRegistered()) {
        return;
    }
    if (listener->getRegistration() == EventListener::Registration::WAITING) {
        // Added during this dispatch: it leaves the queue. An old place it was removed from
        // during the dispatch goes at its end, as it would have.
        auto it = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
        unregister(listener);
        _toAddedListeners.erase(it);
        listener->release();
        return;
    }
    // Held until the tables are consistent again: erasing may drop the dispatcher's reference.
    const RefPtr<EventListener> held(listener);
    const EventListener::ListenerID& id = listener->getListenerID();

    bool found = false;
    auto record = _listenerMap.find(id);
    if (record != _listenerMap.end()) {
        const struct {
            ListenerList* part;
            unsigned int flag;
        } parts[] = {{record->second->getSceneGraphListeners(), SCENE_GRAPH_PRIORITY},
                     {record->second->getFixedListeners(), FIXED_PRIORITY}};
        for (const auto& entry : parts) {
            if (entry.part == nullptr) {
                continue;
            }
            auto it = std::find(entry.part->begin(), entry.part->end(), listener);
            if (it == entry.part->end()) {
                continue;
            }
            found = true;
            unregister(listener);
            if (_inDispatch == 0) {
                entry.part->erase(it);
                listener->release();
            } else {
                // The walk in progress skips it; the end of the outermost dispatch drops it.
                _idsWithRemovals.insert(id);
            }
            setDirty(id, entry.flag);
            break;
        }
        if (found && record->second->empty()) {
            _priorityDirtyFlagMap.erase(id);
            _listenerMap.erase(record);
        }
    }
}

void EventDispatcher::removeListenersForNode(Node* node, bool recursive) {
    if (node == nullptr) {
        return;
    }
    _nodePriorityMap.erase(node);
    if (_dirtyNodes.erase(node) != 0) {
        // Its descendants stay marked, also when it ends and lets them go: one that lives on
        // still has its place to be found.
        const Vector<Node*>& children = node->getChildren();
        for (std::size_t i = 0; i < children.size(); ++i) {
            setDirtyForNode(children.at(i));
        }
    }

    auto found = _nodeListenersMap.find(node);
    if (found != _nodeListenersMap.end()) {
        // A copy: each removal changes the node's vector.
        const ListenerList listeners = *found->second;
        for (EventListener* listener : listeners) {
            removeListener(listener);
        }
    }

    ListenerList released;
    sweepListeners(
        &_toAddedListeners,
        [node](const EventListener* listener) { return listener->getAssociatedNode() == node; },
        false, &released);
    releaseAll(released);

    if (recursive) {
        const Vector<Node*>& children = node->getChildren();
        for (std::size_t i = 0; i < children.size(); ++i) {
            removeListenersForNode(children.at(i), true);
        }
    }
}

void EventDispatcher::removeListenersForId(const EventListener::ListenerID& listenerId) {
    // A copy: the caller's text may belong to a listener let go below.
    const EventListener::ListenerID id = listenerId;
    // Released once the tables are consistent, since a listener's end may call back in here.
    ListenerList released;

    auto found = _listenerMap.find(id);
    if (found != _listenerMap.end()) {
        EventListenerVector* record = found->second.get();
        // During a dispatch they stay in their vectors until its end.
        const bool keep = _inDispatch > 0;
        for (ListenerList* part : {record->getSceneGraphListeners(), record->getFixedListeners()}) {
            if (part != nullptr &&
                sweepListeners(
                    part, [](const EventListener*) { return true; }, keep, &released)) {
                _idsWithRemovals.insert(id);
            }
        }
        _priorityDirtyFlagMap.erase(id);
        if (_inDispatch == 0) {
            _listenerMap.erase(found);
        }
    }

    sweepListeners(
        &_toAddedListeners,
        [&id](const EventListener* listener) { return listener->getListenerID() == id; }, false,
        &released);
    releaseAll(released);
}

void EventDispatcher::removeAllListeners() {
    // The ids first: each removal changes the table.
    std::vector<EventListener::ListenerID> ids;
    ids.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first) == 0) {
            ids.push_back(entry.first);
        }
    }
    for (const EventListener::ListenerID& id : ids) {
        removeListenersForId(id);
    }
    // Listeners waiting to be added whose id has no record yet.
    ids.clear();
    for (EventListener* listener : _toAddedListeners) {
        if (_internalCustomListenerIDs.count(listener->getListenerID()) == 0) {
            ids.push_back(listener->getListenerID());
        }
    }
    for (const EventListener::ListenerID& id : ids) {
        removeListenersForId(id);
    }
}

// ---- pausing ----

void EventDispatcher::pauseListenersForNode(Node* node, bool recursive) {
    setPausedForNode(node, true, recursive);
}

void EventDispatcher::resumeListenersForNode(Node* node, bool recursive) {
    setPausedForNode(node, false, recursive);
    // Marks the whole subtree, so the recursion above needs no marking of its own.
    setDirtyForNode(node);
}

void EventDispatcher::setPausedForNode(Node* node, bool paused, bool recursive) {
    if (node == nullptr) {
        return;
    }
    auto found = _nodeListenersMap.find(node);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) {
            listener->setPaused(paused);
        }
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == node) {
            listener->setPaused(paused);
        }
    }
    if (recursive) {
        const Vector<Node*>& children = node->getChildren();
        for (std::size_t i = 0; i < children.size(); ++i) {
            setPausedForNode(children.at(i), paused, true);
        }
    }
}

// ---- ordering ----

void EventDispatcher::setDirtyForNode(Node* node) {
    // Without listeners on nodes there is no order to keep: a listener added later marks its
    // own order dirty.
    if (node == nullptr || _nodeListenersMap.empty()) {
        return;
    }
    const Vector<Node*>& children = node->getChildren();
    if (node->getEventDispatcher() == this) {
        // Kept, and its subtree walked at the next dispatch, so that a mark costs the same for a
        // leaf as for a deep tree and entering a tree, each node marking itself, stays linear in
        // its size. Such a node leaves the set at its end, through removeListenersForNode.
        if (!children.empty() || _nodeListenersMap.count(node) != 0) {
            _dirtyNodes.insert(node);
        }
        return;
    }
    // Nothing tells this dispatcher when a node of another ends, so it is not kept: its listeners
    // are marked at once, and its children on their own.
    setDirtyForListenersOf(node);
    for (std::size_t i = 0; i < children.size(); ++i) {
        setDirtyForNode(children.at(i));
    }
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerId, unsigned int flag) {
    _priorityDirtyFlagMap[listenerId] |= flag;
}

void EventDispatcher::setDirtyForListenersOf(Node* node) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) {
        return;
    }
    for (EventListener* listener : *found->second) {
        setDirty(listener->getListenerID(), SCENE_GRAPH_PRIORITY);
    }
}

void EventDispatcher::markDirtyNodesIds() {
    if (_dirtyNodes.empty()) {
        return;
    }
    // Each node is reached once: a walk stops at a descendant that is marked itself, whose own
    // walk covers it. A list rather than a recursion, as a tree may be deeper than the stack.
    for (Node* marked : _dirtyNodes) {
        _dirtyWalk.push_back(marked);
        while (!_dirtyWalk.empty()) {
            Node* node = _dirtyWalk.back();
            _dirtyWalk.pop_back();
            setDirtyForListenersOf(node);
            const Vector<Node*>& children = node->getChildren();
            for (std::size_t i = 0; i < children.size(); ++i) {
                Node* child = children.at(i);
                if (child != nullptr && _dirtyNodes.count(child) == 0) {
                    _dirtyWalk.push_back(child);
                }
            }
        }
    }
    _dirtyNodes.clear();
}

void EventDispatcher::sortListeners(const EventListener::ListenerID& listenerId) {
    auto found = _priorityDirtyFlagMap.find(listenerId);
    if (found == _priorityDirtyFlagMap.end() || found->second == NONE) {
        return;
    }
    const unsigned int flags = found->second;
    found->second = NONE;

    if ((flags & FIXED_PRIORITY) != 0) {
        sortFixedListeners(listenerId);
    }
    if ((flags & SCENE_GRAPH_PRIORITY) != 0) {
        Director* director = Director::getExistingInstance();
        Scene* runningScene = director != nullptr ? director->getRunningScene() : nullptr;
        if (runningScene != nullptr) {
            sortSceneGraphListeners(listenerId, runningScene);
        } else {
            // Without a scene there is no order yet; the first dispatch after one runs makes it.
            _priorityDirtyFlagMap[listenerId] = SCENE_GRAPH_PRIORITY;
        }
    }
}

void EventDispatcher::sortFixedListeners(const EventListener::ListenerID& listenerId) {
    auto found = _listenerMap.find(listenerId);
    if (found == _listenerMap.end()) {
        return;
    }
    EventListenerVector* record = found->second.get();
    ListenerList* listeners = record->getFixedListeners();
    if (listeners == nullptr || listeners->empty()) {
        return;
    }
    std::stable_sort(listeners->begin(), listeners->end(),
                     [](const EventListener* a, const EventListener* b) {
                         return a->getFixedPriority() < b->getFixedPriority();
                     });
    std::size_t index = 0;
    while (index < listeners->size() && (*listeners)[index]->getFixedPriority() < 0) {
        ++index;
    }
    record->setFirstNonNegativeFixedIndex(index);
}

void EventDispatcher::sortSceneGraphListeners(const EventListener::ListenerID& listenerId,
                                              Node* root) {
    auto found = _listenerMap.find(listenerId);
    if (found == _listenerMap.end()) {
        return;
    }
    ListenerList* listeners = found->second->getSceneGraphListeners();
    if (listeners == nullptr || listeners->empty()) {
        return;
    }

    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    numberNodesBySceneOrder(root, true);

    // Each listener's number is looked up once; a node outside the running scene counts 0.
    std::vector<std::pair<int, EventListener*>> numbered;
    numbered.reserve(listeners->size());
    for (EventListener* listener : *listeners) {
        auto number = _nodePriorityMap.find(listener->getAssociatedNode());
        numbered.emplace_back(number != _nodePriorityMap.end() ? number->second : 0, listener);
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const std::pair<int, EventListener*>& a,
                        const std::pair<int, EventListener*>& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        (*listeners)[i] = numbered[i].second;
    }
}

void EventDispatcher::numberNodesBySceneOrder(Node* node, bool isRoot) {
    const Vector<Node*>& children = node->getChildren();
    std::size_t i = 0;
    // Children behind the node (negative local Z) come before it, the rest after it.
    for (; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (child == nullptr || child->getLocalZOrder() >= 0) {
            break;
        }
        numberNodesBySceneOrder(child, false);
    }
    if (_nodeListenersMap.count(node) != 0) {
        _globalZOrderNodes.emplace_back(node->getGlobalZOrder(), node);
    }
    for (; i < children.size(); ++i) {
        if (Node* child = children.at(i)) {
            numberNodesBySceneOrder(child, false);
        }
    }

    if (isRoot) {
        // Groups by ascending global Z, each in walk order: a node drawn later gets a higher
        // number.
        std::stable_sort(_globalZOrderNodes.begin(), _globalZOrderNodes.end(), globalZLess);
        for (const auto& entry : _globalZOrderNodes) {
            _nodePriorityMap[entry.second] = ++_nodePriorityIndex;
        }
        _globalZOrderNodes.clear();
    }
}

// ---- dispatching ----

const EventListener::ListenerID& EventDispatcher::listenerIdForEvent(Event* event) {
    static const EventListener::ListenerID keyboard(EventListenerKeyboard::LISTENER_ID);
    static const EventListener::ListenerID acceleration(EventListenerAcceleration::LISTENER_ID);
    static const EventListener::ListenerID mouse(EventListener::LISTENER_ID_MOUSE);
    static const EventListener::ListenerID focus(EventListener::LISTENER_ID_FOCUS);
    static const EventListener::ListenerID controller(EventListener::LISTENER_ID_CONTROLLER);
    static const EventListener::ListenerID none;
    switch (event->getType()) {
        case Event::Type::KEYBOARD:
            return keyboard;
        case Event::Type::ACCELERATION:
            return acceleration;
        case Event::Type::MOUSE:
            return mouse;
        case Event::Type::FOCUS:
            return focus;
        case Event::Type::GAME_CONTROLLER:
            return controller;
        case Event::Type::CUSTOM:
            return static_cast<EventCustom*>(event)->getEventName();
        case Event::Type::TOUCH:
            break;
    }
    return none;
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled) {
        return;
    }
    if (event == nullptr) {
        logMessage("EventDispatcher::dispatchEvent: the event is null");
        return;
    }
    markDirtyNodesIds();

    DispatchGuard guard(this);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const EventListener::ListenerID& id = listenerIdForEvent(event);
    sortListeners(id);
    auto found = _listenerMap.find(id);
    if (found != _listenerMap.end()) {
        dispatchToListeners(found->second.get(), [event](EventListener* listener) {
            event->setCurrentTarget(listener->getAssociatedNode());
            // Touch listeners have no callback of their own; a custom event may carry their id.
            if (listener->_onEvent) {
                listener->_onEvent(listener, event);
            }
            return event->isStopped();
        });
    }
    applyPendingChanges();
}

bool EventDispatcher::takesPart(const EventListener* listener) {
    // A listener removed during this dispatch and added again waits in its old place too.
    return listener->isEnabled() && !listener->isPaused() &&
           listener->getRegistration() == EventListener::Registration::IN_PLACE;
}

template <class Deliver>
void EventDispatcher::dispatchToListeners(EventListenerVector* listeners, const Deliver& deliver) {
    // Walked by index with the ends taken first: during the walk the vectors neither grow nor
    // shrink (additions wait, removals only unregister), but they may be sorted again.
    ListenerList* fixed = listeners->getFixedListeners();
    ListenerList* sceneGraph = listeners->getSceneGraphListeners();

    std::size_t i = 0;
    if (fixed != nullptr && !fixed->empty()) {
        const std::size_t end = listeners->getFirstNonNegativeFixedIndex();
        for (; i < end; ++i) {
            EventListener* listener = (*fixed)[i];
            if (takesPart(listener) && deliver(listener)) {
                return;
            }
        }
    }
    if (sceneGraph != nullptr && !sceneGraph->empty()) {
        const std::size_t end = sceneGraph->size();
        for (std::size_t j = 0; j < end; ++j) {
            EventListener* listener = (*sceneGraph)[j];
            if (takesPart(listener) && deliver(listener)) {
                return;
            }
        }
    }
    if (fixed != nullptr && !fixed->empty()) {
        const std::size_t end = fixed->size();
        for (; i < end; ++i) {
            EventListener* listener = (*fixed)[i];
            if (takesPart(listener) && deliver(listener)) {
                return;
            }
        }
    }
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    sortListeners(touchOneByOneId());
    sortListeners(touchAllAtOnceId());

    auto oneByOneFound = _listenerMap.find(touchOneByOneId());
    auto allAtOnceFound = _listenerMap.find(touchAllAtOnceId());
    EventListenerVector* oneByOne =
        oneByOneFound != _listenerMap.end() ? oneByOneFound->second.get() : nullptr;
    EventListenerVector* allAtOnce =
        allAtOnceFound != _listenerMap.end() ? allAtOnceFound->second.get() : nullptr;
    if (oneByOne == nullptr && allAtOnce == nullptr) {
        return;
    }

    const bool needsMutableSet = oneByOne != nullptr && allAtOnce != nullptr;
    // Copies: a callback may hand the event other touches.
    const std::vector<Touch*> touches = event->getTouches();
    std::vector<Touch*> remaining = touches;
    std::size_t cursor = 0;

    if (oneByOne != nullptr) {
        for (Touch* touch : touches) {
            bool swallowed = false;
            dispatchToListeners(oneByOne, [&](EventListener* base) {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
                event->setCurrentTarget(listener->getAssociatedNode());

                bool claimed = false;
                std::vector<Touch*>& claimedTouches = listener->_claimedTouches;
                const EventTouch::EventCode code = event->getEventCode();
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        claimed = callHeld(listener, &EventListenerTouchOneByOne::onTouchBegan,
                                           touch, event);
                        if (claimed && listener->isRegistered()) {
                            claimedTouches.push_back(touch);
                        }
                    }
                } else if (std::find(claimedTouches.begin(), claimedTouches.end(), touch) !=
                           claimedTouches.end()) {
                    claimed = true;
                    const bool finishes = code == EventTouch::EventCode::ENDED ||
                                          code == EventTouch::EventCode::CANCELLED;
                    if (code == EventTouch::EventCode::MOVED) {
                        if (listener->onTouchMoved) {
                            callHeld(listener, &EventListenerTouchOneByOne::onTouchMoved, touch,
                                     event);
                        }
                    } else if (code == EventTouch::EventCode::ENDED) {
                        if (listener->onTouchEnded) {
                            callHeld(listener, &EventListenerTouchOneByOne::onTouchEnded, touch,
                                     event);
                        }
                    } else if (code == EventTouch::EventCode::CANCELLED) {
                        if (listener->onTouchCancelled) {
                            callHeld(listener, &EventListenerTouchOneByOne::onTouchCancelled, touch,
                                     event);
                        }
                    }
                    if (finishes && listener->isRegistered()) {
                        // Looked up again: the callback may have changed the claims.
                        auto it = std::find(claimedTouches.begin(), claimedTouches.end(), touch);
                        if (it != claimedTouches.end()) {
                            claimedTouches.erase(it);
                        }
                    }
                }

                if (event->isStopped()) {
                    return true;
                }
                if (claimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    if (needsMutableSet && cursor < remaining.size()) {
                        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(cursor));
                        swallowed = true;
                    }
                    return true;
                }
                return false;
            });
            if (event->isStopped()) {
                break;
            }
            if (!swallowed) {
                ++cursor;
            }
        }
    }

    if (allAtOnce != nullptr && !remaining.empty() && !event->isStopped()) {
        dispatchToListeners(allAtOnce, [&](EventListener* base) {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
            event->setCurrentTarget(listener->getAssociatedNode());
            using Listener = EventListenerTouchAllAtOnce;
            Listener::TouchesCallback Listener::*callback = nullptr;
            switch (event->getEventCode()) {
                case EventTouch::EventCode::BEGAN:
                    callback = &Listener::onTouchesBegan;
                    break;
                case EventTouch::EventCode::MOVED:
                    callback = &Listener::onTouchesMoved;
                    break;
                case EventTouch::EventCode::ENDED:
                    callback = &Listener::onTouchesEnded;
                    break;
                case EventTouch::EventCode::CANCELLED:
                    callback = &Listener::onTouchesCancelled;
                    break;
            }
            if (callback != nullptr && listener->*callback) {
                callHeld(listener, callback, remaining, event);
            }
            return event->isStopped();
        });
    }

    applyPendingChanges();
}

void EventDispatcher::applyPendingChanges() {
    if (_inDispatch > 1) {
        return;
    }

    // Every id with a removal during the dispatch, not only the dispatched ones: a listener
    // removed from an id nobody posts would otherwise stay held, with its callbacks, for ever.
    if (!_idsWithRemovals.empty()) {
        ListenerList released;
        for (const EventListener::ListenerID& id : _idsWithRemovals) {
            auto found = _listenerMap.find(id);
            if (found == _listenerMap.end()) {
                continue;
            }
            EventListenerVector* record = found->second.get();
            // Answers whether the part lost a listener.
            auto sweep = [&released](ListenerList* part) {
                if (part == nullptr) {
                    return false;
                }
                // A place whose listener is not in it: removed, or added again and waiting.
                auto end = std::remove_if(
                    part->begin(), part->end(), [&released](EventListener* listener) {
                        if (listener->getRegistration() == EventListener::Registration::IN_PLACE) {
                            return false;
                        }
                        released.push_back(listener);
                        return true;
                    });
                const bool changed = end != part->end();
                part->erase(end, part->end());
                return changed;
            };
            sweep(record->getSceneGraphListeners());
            if (record->getSceneGraphListeners() != nullptr &&
                record->getSceneGraphListeners()->empty()) {
                record->clearSceneGraphListeners();
            }
            // The index of the first non-negative priority moves with the fixed part.
            if (sweep(record->getFixedListeners())) {
                setDirty(id, FIXED_PRIORITY);
            }
            if (record->getFixedListeners() != nullptr && record->getFixedListeners()->empty()) {
                record->clearFixedListeners();
            }
            if (record->empty()) {
                _priorityDirtyFlagMap.erase(id);
                _listenerMap.erase(found);
            }
        }
        _idsWithRemovals.clear();
        releaseAll(released);
    }

    if (!_toAddedListeners.empty()) {
        for (std::size_t i = 0; i < _toAddedListeners.size(); ++i) {
            insertListener(_toAddedListeners[i]);
        }
        _toAddedListeners.clear();
    }
}

}  // namespace engine
