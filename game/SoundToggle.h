#pragma once

#include <functional>

#include "engine/math/Vec2.h"

namespace engine {
class Menu;
class MenuItemImage;
}  // namespace engine

class CommonLayer;

/// The sound toggle of the menu and result screens, placed in the menu: "btn_soundON.png" (both
/// images) and tag 1 when "musicON" is true, else "btn_soundOFF.png" and tag 0. Each press acts
/// at once (toggleSound); startScreenMusic starts the screen's own music. Null, with a log line,
/// when the image does not load.
engine::MenuItemImage* addSoundToggle(engine::Menu* menu, const engine::Vec2& position,
                                      CommonLayer* screen,
                                      const std::function<void()>& startScreenMusic);

/// Flips the toggle's state (its tag) and both sound switches together; switching on plays the
/// click and resumes the music that is playing or starts the screen's; then the toggle bounces
/// with no callback.
void toggleSound(engine::MenuItemImage* toggle, CommonLayer* screen,
                 const std::function<void()>& startScreenMusic);
