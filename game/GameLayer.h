#pragma once

#include "game/CommonLayer.h"

/// The play screen.
class GameLayer : public CommonLayer {
public:
    /// The screen, autoreleased; null when its init fails.
    static GameLayer* create();

    /// The plain layer (transparent black over the window), then setupGUI.
    bool init() override;

protected:
    GameLayer() = default;
};
