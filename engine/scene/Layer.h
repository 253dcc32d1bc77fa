#pragma once

#include <string>
#include <vector>

#include "engine/events/EventKeyboard.h"
#include "engine/scene/Node.h"

namespace engine {

class Acceleration;
class Event;
class EventListener;
class Touch;

/// A full-window node that can take touches, keys and acceleration through listeners it makes when
/// each feature is switched on. Its handlers do nothing (a touch that begins is claimed);
/// subclasses override the ones they need.
class Layer : public Node {
public:
    /// How touches reach the layer's handlers.
    enum class TouchMode {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1,
    };

    static Layer* create();

    ~Layer() override;

    /// "<Layer | Tag = %d>" with the tag.
    std::string getDescription() const override;
    /// Content size = the Director's window size.
    bool init() override;

    virtual bool legacyTouchBegan(Touch* touch, Event* event);
    virtual void legacyTouchMoved(Touch* touch, Event* event);
    virtual void legacyTouchEnded(Touch* touch, Event* event);
    virtual void legacyTouchCancelled(Touch* touch, Event* event);
    virtual void legacyTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    /// Claims every touch.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void legacyAccelerate(Acceleration* acceleration);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);
    virtual void legacyInputHook();

    /// Registers (or removes) a touch listener for this layer that calls its touch handlers:
    /// one by one or all at once, as the touch mode says.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    /// A change rebuilds the touch listener when touch is on.
    virtual void setTouchMode(TouchMode mode);
    virtual TouchMode getTouchMode() const;
    /// Whether a touch claimed one by one is kept from the listeners below; a change rebuilds
    /// the touch listener when touch is on.
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const;
    virtual bool isAccelerometerEnabled() const;
    /// Switches the device's accelerometer and a listener that calls onAcceleration.
    virtual void setAccelerometerEnabled(bool enabled);
    /// Passed to the device only while the accelerometer is on and the layer runs.
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeyboardEnabled() const;
    /// Switches a listener that calls onKeyPressed and onKeyReleased.
    virtual void setKeyboardEnabled(bool enabled);

    virtual void legacyKeyPressed(EventKeyboard::KeyCode keyCode);
    virtual void legacyKeyReleased(EventKeyboard::KeyCode keyCode);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool enabled);
    virtual void legacyKeyHook1();
    virtual void legacyKeyHook2();

protected:
    Layer();

    /// Removes the listener from the dispatcher and lets go of it; null is ignored.
    void dropListener(RefPtr<EventListener>& listener);

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    // Held while registered, so that a dispatcher emptied behind the layer's back leaves no
    // dangling pointer here. The node's own end removes them from the dispatcher.
    RefPtr<EventListener> _touchListener;
    RefPtr<EventListener> _keyboardListener;
    RefPtr<EventListener> _accelerationListener;
    TouchMode _touchMode = TouchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

}  // namespace engine
