#include "engine/scene/Layer.h"

#include <new>

#include "engine/core/Director.h"
#include "engine/core/StringUtils.h"

namespace engine {

Layer::Layer() : _touchMode(TouchMode::ALL_AT_ONCE), _swallowsTouches(true) {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

Layer* Layer::create() {
    Layer* layer = new (std::nothrow) Layer();
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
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

void Layer::setTouchMode(TouchMode mode) {
    _touchMode = mode;
}

Layer::TouchMode Layer::getTouchMode() const {
    return _touchMode;
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    _swallowsTouches = swallowsTouches;
}

bool Layer::isSwallowsTouches() const {
    return _swallowsTouches;
}

void Layer::legacyKeyPressed(EventKeyboard::KeyCode) {}

void Layer::legacyKeyReleased(EventKeyboard::KeyCode) {}

void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode, Event*) {}

void Layer::legacyKeyHook1() {}

void Layer::legacyKeyHook2() {}

}  // namespace engine
