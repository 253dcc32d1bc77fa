#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace engine {

class Event;
class Node;

/// Something that wants events of one listener id. The event dispatcher registers it, orders it
/// and calls it; until then a listener is unregistered and paused.
class EventListener : public Ref {
public:
    enum class Type : int {
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    // Ids of the event types that no listener class handles.
    static constexpr const char* LISTENER_ID_MOUSE = "__cc_mouse";
    static constexpr const char* LISTENER_ID_FOCUS = "__cc_focus_event";
    static constexpr const char* LISTENER_ID_CONTROLLER = "__cc_controller";

    ~EventListener() override;

    /// Whether the listener has what it needs to be called; the dispatcher refuses it otherwise.
    virtual bool checkAvailable() const = 0;
    /// A new autoreleased, unregistered listener with the same callbacks.
    virtual EventListener* clone() const = 0;

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    /// From being added to a dispatcher until removed from it, also while an addition made
    /// during a dispatch waits for its end.
    bool isRegistered() const { return _registration != Registration::NONE; }
    /// 0 for a listener that follows its node's place in the scene graph.
    int getFixedPriority() const { return _fixedPriority; }
    /// The node the listener belongs to (not retained); null for fixed-priority listeners.
    Node* getAssociatedNode() const { return _node; }
    bool isPaused() const { return _paused; }
    bool isEnabled() const { return _isEnabled; }

protected:
    EventListener();

    /// The on-event callback: a function of the listener's class, called with the listener,
    /// that reads the callbacks the listener keeps. A plain function rather than a closure over
    /// the listener, so that a delivery reaches those callbacks with one call less.
    using OnEvent = void (*)(EventListener* listener, Event* event);
    bool init(Type type, const ListenerID& listenerID, OnEvent callback);

    /// Where the listener stands with the dispatcher. A listener added during a dispatch waits
    /// for its end; one removed during the dispatch and added again meanwhile still sits where
    /// it was, skipped, until that end drops the old place and gives it its new one.
    enum class Registration : unsigned char { NONE, WAITING, IN_PLACE };

    void setRegistration(Registration registration) { _registration = registration; }
    Registration getRegistration() const { return _registration; }
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    void setAssociatedNode(Node* node) { _node = node; }
    void setPaused(bool paused) { _paused = paused; }

    OnEvent _onEvent;
    Type _type;
    ListenerID _listenerID;
    Registration _registration;
    int _fixedPriority;
    Node* _node;
    bool _paused;
    bool _isEnabled;

    friend class EventDispatcher;
};

}  // namespace engine
