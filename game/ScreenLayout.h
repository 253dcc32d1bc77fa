#pragma once

#include <functional>
#include <string>

#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/scene/FontDefinition.h"

namespace engine {
class Label;
class Layer;
class LayerColor;
class Menu;
class MenuItemImage;
class Node;
class Ref;
}  // namespace engine

// The pieces every screen of the game is built from. Each answers null (or false) with one log
// line naming the file when a resource cannot be loaded, so that a screen can fail its init
// instead of using a node it does not have.

/// The font of every text of the game but the countdown.
extern const char kGameFont[];
/// The particle list of the pollen drifting over the play screen.
extern const char kPollenList[];

/// An opaque white layer of the size, added to the screen at z 2 and centred on it with its
/// anchor point counting for its position.
engine::LayerColor* addContentLayer(engine::Layer* screen, const engine::Size& size);
/// "background_main.png" on the content layer at z 1, stretched over the whole size.
bool addBackground(engine::Node* content, const engine::Size& size);
/// An empty menu over the whole screen at z 10, whose items' positions are screen positions.
engine::Menu* addScreenMenu(engine::Layer* screen, const engine::Size& size);
/// A button with the normal image, no selected image and the callback, placed in the menu.
engine::MenuItemImage* addButton(engine::Menu* menu, const char* image,
                                 const engine::Vec2& position,
                                 const std::function<void(engine::Ref*)>& callback);
/// A white TrueType label of the game's font, anchored at its centre.
engine::Label* createGameLabel(const std::string& text, float fontSize,
                               const engine::Size& dimensions, engine::TextHAlignment hAlignment);
/// The font size of the score on a score board: 140 below 1000, else 70.
float boardFontSize(int score);
/// The score on a score board: size boardFontSize(score), centred in a (width, 100) box
/// above the board's middle; a child of the board at z 10.
engine::Label* addBoardScore(engine::Node* board, int score, float width);
/// "Best score   N" on the content layer at z 5, only when the stored "best_score" is above 0.
/// False only when the label should show and cannot be made.
bool addBestScoreLine(engine::Node* content, const engine::Size& size, float y);
/// Logs that a screen could not load one of its files (detail: what in it was wanted, or
/// empty), and keeps the file's name with what is wrong with it for takeResourceFault.
void logMissingResource(const char* screen, const std::string& file,
                        const std::string& detail = std::string());
/// The file a screen last could not load since the previous call, with what is wrong with it
/// ("\"btn_play.png\" is missing", "cannot be read" or "is damaged"); empty when none failed.
std::string takeResourceFault();
/// Loads the picture into the texture cache for the run; false, logged for the screen, when it
/// does not load.
bool preloadPicture(const char* screen, const char* file);
/// Loads every file the screens are built from: the pictures (they stay in the texture cache),
/// the pollen's particle list and the game's font. False, with the fault logged, at the first
/// that does not load.
bool preloadScreenFiles();
/// The end of a screen's init: a screen that could not be built lets go of what it made, with
/// its schedules and actions, before it is deleted. Answers built.
bool keepScreenIfBuilt(engine::Node* screen, bool built);
