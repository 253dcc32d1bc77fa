#pragma once

#include "game/CommonLayer.h"

namespace engine {
class Animate;
class Sprite;
}  // namespace engine

/// The first screen, shown once at start-up: title, best score, the idle creature, and the
/// buttons for sound, play and the maker's social page.
class MainMenu : public CommonLayer {
public:
    /// The screen, autoreleased; null when its init fails.
    static MainMenu* create();

    ~MainMenu() override;

    /// The plain layer (transparent black over the window), then setupGUI. False when the screen
    /// cannot be built (a resource it needs is missing or broken).
    bool init() override;

    void setupGUI() override;
    /// Starts the menu's music unless music is playing already.
    void playMenuMusic();
    void onEnterTransitionDidFinish() override;

    engine::Sprite* getCreature() const { return _creature; }

protected:
    MainMenu() = default;

    bool buildScreen();

    engine::RefPtr<engine::Animate> _creatureAnimation;
    engine::Sprite* _creature = nullptr;
    /// False once building the screen has failed; init then fails.
    bool _screenBuilt = false;
};
