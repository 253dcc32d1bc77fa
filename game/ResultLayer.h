#pragma once

#include "game/CommonLayer.h"

/// The screen that follows every run.
class ResultLayer : public CommonLayer {
public:
    /// The screen, autoreleased; null when its init fails.
    static ResultLayer* create();

    /// The plain layer (transparent black over the window), then setupGUI.
    bool init() override;

protected:
    ResultLayer() = default;
};
