#pragma once

#include <functional>

#include "engine/scene/LayerColor.h"

namespace engine {
class EventListenerTouchAllAtOnce;
class Ref;
}  // namespace engine

/// The base of the game's screens: an all-at-once touch listener with fixed priority 1 that
/// calls the screen's touch handlers from construction to destruction, a slot for the screen's
/// content layer, the screen-building hook setupGUI and the bounce every button plays.
class CommonLayer : public engine::LayerColor {
public:
    /// The tag of a button's bounce.
    static constexpr int kButtonBounceTag = 148;

    /// Takes the listener out of the Director's event dispatcher before the layer goes.
    ~CommonLayer() override;

    /// Builds the screen; nothing here.
    virtual void setupGUI();

    /// Bounces node (0.8, 1.2, 0.9 and back to its scale, 0.1 s each) and then, when set, calls
    /// callback with it, 0.4 s after the press. A null node, or one whose bounce still runs,
    /// is left alone and callback never runs: a second press during a bounce is dropped.
    void animateButton(engine::Node* node, const std::function<void(engine::Ref*)>& callback);

    engine::LayerColor* getContentLayer() const { return _contentLayer; }

protected:
    CommonLayer();

    engine::RefPtr<engine::EventListenerTouchAllAtOnce> _touchListener;
    /// Set by a screen's setupGUI; the play screen uses it as its game field.
    engine::LayerColor* _contentLayer = nullptr;
};
