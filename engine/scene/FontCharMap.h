#pragma once

#include <memory>
#include <string>

#include "engine/scene/Font.h"

namespace engine {

class Texture2D;

/// A font made of an image laid out as a grid of equal cells, one character per cell in code
/// order from a start character; its atlas is complete from the start and it has no kerning.
class FontCharMap : public Font {
public:
    /// From a character-map property list ("textureFilename" beside the list, "itemWidth" and
    /// "itemHeight" in pixels, "firstChar"); null (with a log line) when the image does not
    /// load or a cell is smaller than one point.
    static FontCharMap* create(const std::string& plistFile);
    /// From an image file; null when it does not load or a cell size is below 1.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap);
    /// Null when there is no texture or a cell size is below 1.
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    /// A new atlas with one letter per cell and the image as page 0.
    FontAtlas* createFontAtlas() override;
    /// Null for an empty text; else all zeros.
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;

    Texture2D* getTexture() const { return _texture; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }
    int getStartChar() const { return _mapStartChar; }

protected:
    /// The texture is not retained: the texture cache and then the atlas's page hold it.
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

private:
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

}  // namespace engine
