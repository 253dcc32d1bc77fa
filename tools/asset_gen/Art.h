#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/asset_gen/Raster.h"
#include "tools/asset_gen/Text.h"

namespace assetgen {

/// One picture of the game, described in points and drawn at any scale.
struct Picture {
    std::string name;
    double width;
    double height;
    std::function<void(Canvas&)> paint;
};

/// The creature's sheet: cells of 180 x 180 points, in this order, row by row.
constexpr double kCellSize = 180;
constexpr int kSheetColumns = 5;
constexpr int kSheetRows = 4;
const std::vector<std::string>& creatureFrameNames();
/// Draws frame `index` of the creature into the cell whose top-left is at (x, y) points.
void drawCreature(Canvas& canvas, double x, double y, size_t index);

/// Every picture under "Images/", the sheet's texture "hole.png" among them.
std::vector<Picture> pictures(const Font& font);
/// The particle's dot, 32 x 32 pixels.
Picture pollenPicture();

Canvas render(const Picture& picture, double scale);

/// Sets a line of text in the font, its ink centred on (cx, cy) points, at most `maxWidth`
/// points wide; with an outline width above 0, outlined and shadowed.
void drawText(Canvas& canvas, const Font& font, const std::string& text, double cx, double cy,
              double size, double maxWidth, const Paint& fill, Color outlineColor = Color{},
              double outlineWidth = 0);

}  // namespace assetgen
