/*
 * A full-window node whose touch, keyboard and accelerometer input each arrive through an event
 * listener made when the feature is switched on and removed when it is switched off. Each
 * listener's callbacks capture this and call the layer's virtual handlers, so a subclass's
 * overrides receive the events; the handlers here do nothing, except onTouchBegan, which claims
 * the touch. The listeners are registered for this node with the event dispatcher, held in RefPtr
 * fields and removed through dropListener when switched off. The legacy methods and hooks have
 * empty bodies and are not called from this file.
 */
#include "engine/scene/Layer.h"

#include <new>

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerAcceleration.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/io/StringUtils.h"
#include "engine/platform/ios/Device.h"

namespace engine {

// The content size is left to init, which sets it to the window size.
Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

// Null when allocation fails; otherwise init's result goes to autoreleasedOrNull with the object.
Layer* Layer::create() {
    Layer* layer = new (std::nothrow) Layer();
    return autoreleasedOrNull(layer, layer != nullptr && layer->init());
}

bool Layer::init() {
    setContentSize(_director->getWinSize());
    return true;
}

std::string Layer::getDescription() const {
    return formatString("<Layer | Tag = %d>", _tag);
}

bool Layer::legacyTouchBegan(Touch*, Event*) {
    return false;
}

void Layer::legacyTouchMoved(Touch*, Event*) {}

void Layer::legacyTouchEnded(Touch*, Event*) {}

void Layer::legacyTouchCancelled(Touch*, Event*) {}

void Layer::legacyTouchesBegan(const std::vector<Touch*>&, Event*) {}

void Layer::legacyTouchesMoved(const std::vector<Touch*>&, Event*) {}

void Layer::legacyTouchesEnded(const std::vector<Touch*>&, Event*) {}

void Layer::legacyTouchesCancelled(const std::vector<Touch*>&, Event*) {}

bool Layer::onTouchBegan(Touch*, Event*) {
    return true;
}

void Layer::onTouchMoved(Touch*, Event*) {}

void Layer::onTouchEnded(Touch*, Event*) {}

void Layer::onTouchCancelled(Touch*, Event*) {}

void Layer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}

void Layer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}

void Layer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}

void Layer::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}

void Layer::legacyAccelerate(Acceleration*) {}

void Layer::onAcceleration(Acceleration*, Event*) {}

void Layer::legacyInputHook() {}

// Removes from the dispatcher before letting go, so the dispatcher keeps no callback that captures
// this layer.
void Layer::dropListener(RefPtr<EventListener>& listener) {
    if (!listener) {
        return;
    }
    _eventDispatcher->removeListener(listener.get());
    listener.reset();
}

// Nothing happens when the state is unchanged; a listener already held is kept rather than a
// second one registered.
void Layer::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) {
        return;
    }
    _touchEnabled = enabled;
    if (!enabled) {
        dropListener(_touchListener);
        return;
    }
    if (_touchListener) {
        return;
    }
    // The callbacks call the virtual handlers, so a subclass's overrides get the touches.
    if (_touchMode == TouchMode::ONE_BY_ONE) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        if (listener == nullptr) {
            return;
        }
        listener->setSwallowTouches(_swallowsTouches);
        listener->onTouchBegan = [this](Touch* touch, Event* event) {
            return onTouchBegan(touch, event);
        };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) {
            onTouchCancelled(touch, event);
        };
        _touchListener = listener;
    } else {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        if (listener == nullptr) {
            return;
        }
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        _touchListener = listener;
    }
    // Registered for this node, so the listener is tied to the layer in the dispatcher.
    _eventDispatcher->addListenerForNode(_touchListener.get(), this);
}

void Layer::setTouchMode(TouchMode mode) {
    if (_touchMode == mode) {
        return;
    }
    _touchMode = mode;
    // Off then on rebuilds the listener in the new mode; off must come first, or the held listener
    // would make the switch-on return early.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

Layer::TouchMode Layer::getTouchMode() const {
    return _touchMode;
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) {
        return;
    }
    _swallowsTouches = swallowsTouches;
    // Rebuilt the same way, since the swallow setting is fixed into the listener when it is made.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

bool Layer::isSwallowsTouches() const {
    return _swallowsTouches;
}

bool Layer::isAccelerometerEnabled() const {
    return _accelerometerEnabled;
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    // The device setting follows the flag even if no listener can be made; any old listener is
    // dropped before a new one is registered.
    Device::setAccelerometerEnabled(enabled);
    dropListener(_accelerationListener);
    if (!enabled) {
        return;
    }
    _accelerationListener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    if (_accelerationListener) {
        _eventDispatcher->addListenerForNode(_accelerationListener.get(), this);
    }
}

void Layer::setAccelerometerInterval(double interval) {
    // The interval is not stored: a call made while off or not running has no later effect.
    if (_accelerometerEnabled && _running) {
        Device::setAccelerometerInterval(static_cast<float>(interval));
    }
}

bool Layer::isKeyboardEnabled() const {
    return _keyboardEnabled;
}

void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) {
        return;
    }
    _keyboardEnabled = enabled;
    dropListener(_keyboardListener);
    if (!enabled) {
        return;
    }
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    if (listener == nullptr) {
        return;
    }
    listener->onKeyPressed = [this](EventKeyboard::KeyCode keyCode, Event* event) {
        onKeyPressed(keyCode, event);
    };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode keyCode, Event* event) {
        onKeyReleased(keyCode, event);
    };
    _keyboardListener = listener;
    _eventDispatcher->addListenerForNode(_keyboardListener.get(), this);
}

void Layer::legacyKeyPressed(EventKeyboard::KeyCode) {}

void Layer::legacyKeyReleased(EventKeyboard::KeyCode) {}

void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode, Event*) {}

// The keypad calls share the keyboard flag and listener.
bool Layer::isKeypadEnabled() const {
    return _keyboardEnabled;
}

void Layer::setKeypadEnabled(bool enabled) {
    setKeyboardEnabled(enabled);
}

void Layer::legacyKeyHook1() {}

void Layer::legacyKeyHook2() {}

}  // namespace engine
