#pragma once

#include "game/CommonLayer.h"

/// The first screen, shown once at start-up.
class MainMenu : public CommonLayer {
public:
    /// The screen, autoreleased; null when its init fails.
    static MainMenu* create();

    /// The plain layer (transparent black over the window), then setupGUI.
    bool init() override;

protected:
    MainMenu() = default;
};
