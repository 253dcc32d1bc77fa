/*
 * Implements the screens' base. Construction creates one all-at-once touch listener, whose four
 * callbacks forward to the layer's virtual touch handlers, and registers it with the Director's
 * dispatcher at priority 1. Destruction unregisters it through whatever Director still exists.
 * animateButton plays a four-step scale bounce, tagged so that a running bounce blocks another,
 * and then optionally calls back with the node.
 */
#include "game/CommonLayer.h"

#include "engine/actions/CallFuncN.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"

namespace {

// The whole bounce is four steps of this length.
constexpr float kBounceStepSeconds = 0.1f;

// Null when no Director exists; the destructor then has no dispatcher to leave.
engine::EventDispatcher* dispatcher() {
    engine::Director* director = engine::Director::getExistingInstance();
    return director != nullptr ? director->getEventDispatcher() : nullptr;
}

// Steps scale relative to the node's scale at the press: factor 1.2 on a 0.8 scale gives 0.96.
engine::ScaleTo* scaleStep(double factor, double sx, double sy) {
    return engine::ScaleTo::create(kBounceStepSeconds, static_cast<float>(factor * sx),
                                   static_cast<float>(factor * sy));
}

}  // namespace

CommonLayer::CommonLayer() {
    // The layer keeps its own hold on the listener: the Director's purge empties the dispatcher
    // before it frees the scenes, and the destructor below still names the listener then.
    _touchListener = engine::EventListenerTouchAllAtOnce::create();
    // Each callback forwards to the virtual handler, so a screen's override receives the touches.
    _touchListener->onTouchesBegan = [this](const std::vector<engine::Touch*>& touches,
                                            engine::Event* event) {
        onTouchesBegan(touches, event);
    };
    _touchListener->onTouchesMoved = [this](const std::vector<engine::Touch*>& touches,
                                            engine::Event* event) {
        onTouchesMoved(touches, event);
    };
    _touchListener->onTouchesEnded = [this](const std::vector<engine::Touch*>& touches,
                                            engine::Event* event) {
        onTouchesEnded(touches, event);
    };
    _touchListener->onTouchesCancelled = [this](const std::vector<engine::Touch*>& touches,
                                                engine::Event* event) {
        onTouchesCancelled(touches, event);
    };
    engine::Director::getInstance()->getEventDispatcher()->addListenerWithPriority(
        _touchListener.get(), 1);
}

CommonLayer::~CommonLayer() {
    // The listener calls this layer: it leaves the dispatcher before any part of the layer goes.
    if (engine::EventDispatcher* events = dispatcher()) {
        events->removeListener(_touchListener.get());
    }
}

void CommonLayer::setupGUI() {}

void CommonLayer::animateButton(engine::Node* node,
                                const std::function<void(engine::Ref*)>& callback) {
    if (node == nullptr || node->getActionByTag(kButtonBounceTag) != nullptr) {
        return;
    }
    // Read once, so every step scales relative to where the node rested and the last step restores
    // it.
    const double sx = node->getScaleX();
    const double sy = node->getScaleY();
    engine::FiniteTimeAction* call = nullptr;
    // With no callback, call stays null and ends the argument list early, which leaves only the
    // four scale steps.
    if (callback) {
        call = engine::CallFuncN::create([callback](engine::Node* pressed) { callback(pressed); });
    }
    engine::Sequence* bounce =
        engine::Sequence::create(scaleStep(0.8, sx, sy), scaleStep(1.2, sx, sy),
                                 scaleStep(0.9, sx, sy), scaleStep(1.0, sx, sy), call, nullptr);
    // This tag is what the guard at the top looks for.
    bounce->setTag(kButtonBounceTag);
    node->runAction(bounce);
}
