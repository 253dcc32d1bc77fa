#pragma once

#include "engine/math/Size.h"
#include "game/CommonLayer.h"

/// The screen that follows every run: title, the run's score on its board, the best score, and
/// the buttons for sound, leaderboard, retry, store rating and sharing.
class ResultLayer : public CommonLayer {
public:
    /// The screen, autoreleased; null when its init fails.
    static ResultLayer* create();

    /// The plain layer (transparent black over the window), then setupGUI. False when the screen
    /// cannot be built (a resource it needs is missing or broken).
    bool init() override;

    void setupGUI() override;
    /// Starts the result screen's music afresh.
    void playResultMusic();
    void onEnterTransitionDidFinish() override;

protected:
    ResultLayer() = default;

    bool buildScreen();

    engine::Size _visibleSize;
    /// False once building the screen has failed; init then fails.
    bool _screenBuilt = false;
};
