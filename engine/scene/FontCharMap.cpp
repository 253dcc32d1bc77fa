/*
 * Builds fonts from a grid image whose cells hold consecutive characters from a start code. The
 * three create functions differ in where the grid comes from: a property list naming the image and
 * cell size, an image file, or a texture. Each checks the cell size and returns an autoreleased
 * font, or null on failure. createFontAtlas lays out one letter definition per cell, row by row,
 * on a single page that is the grid texture itself.
 */
#include "engine/scene/FontCharMap.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/io/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/FontAtlas.h"

namespace engine {

namespace {

/// A cell must be at least one unit each way: the atlas divides by its size.
bool validCell(int itemWidth, int itemHeight) {
    if (itemWidth < 1 || itemHeight < 1) {
        logMessage("FontCharMap: the cells of %d x %d are too small", itemWidth, itemHeight);
        return false;
    }
    return true;
}

/// A cell size from the list: pixels over the content scale factor, truncated; -1 when that is
/// not a size at all.
int cellSizeFromList(const ValueMap& dict, const char* key, float scale) {
    const auto found = dict.find(key);
    // Example: itemWidth 64 at scale 2 gives 32. A missing key gives 0 and so -1, which validCell
    // refuses. The range check also keeps the cast to int defined for a huge or NaN quotient.
    const float size = (found != dict.end() ? found->second.asInt() : 0) / scale;
    return size >= 1.0f && size < 2147483648.0f ? static_cast<int>(size) : -1;
}

Texture2D* loadImage(const std::string& path) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache != nullptr ? cache->addImage(path) : nullptr;
}

}  // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* fileUtils = FileUtils::getInstance();
    // A missing FileUtils is treated the same as a file that is not found.
    const std::string fullPath = fileUtils != nullptr ? fileUtils->resolveFullPath(plistFile) : "";
    if (fullPath.empty()) {
        logMessage("FontCharMap: the character map \"%s\" is not found", plistFile.c_str());
        return nullptr;
    }
    // The image name in the list is taken relative to the list's folder.
    const std::string folder = fullPath.substr(0, fullPath.rfind('/')) + "/";
    const ValueMap dict = fileUtils->getValueMapFromFile(fullPath);

    const auto textureName = dict.find("textureFilename");
    const std::string textureFile =
        folder + (textureName != dict.end() ? textureName->second.asString() : std::string());
    const float scale = Director::getInstance()->getContentScaleFactor();
    const int width = cellSizeFromList(dict, "itemWidth", scale);
    const int height = cellSizeFromList(dict, "itemHeight", scale);
    const auto firstChar = dict.find("firstChar");
    const int startChar = firstChar != dict.end() ? firstChar->second.asInt() : 0;
    // The sizes are checked only after every key is read, but a missing or too small size still
    // stops here before any image loads.
    if (!validCell(width, height)) {
        return nullptr;
    }
    Texture2D* texture = loadImage(textureFile);
    if (texture == nullptr) {
        logMessage("FontCharMap: the image \"%s\" of \"%s\" does not load", textureFile.c_str(),
                   plistFile.c_str());
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, width, height, startChar);
    return autoreleasedOrNull(font, font != nullptr);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight,
                                 int startCharMap) {
    if (!validCell(itemWidth, itemHeight)) {
        return nullptr;
    }
    Texture2D* texture = loadImage(charMapFile);
    if (texture == nullptr) {
        logMessage("FontCharMap: the image \"%s\" does not load", charMapFile.c_str());
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    return autoreleasedOrNull(font, font != nullptr);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight,
                                 int startCharMap) {
    if (texture == nullptr) {
        logMessage("FontCharMap: no texture");
        return nullptr;
    }
    if (!validCell(itemWidth, itemHeight)) {
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    return autoreleasedOrNull(font, font != nullptr);
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture),
      _mapStartChar(startCharMap),
      _itemWidth(itemWidth),
      _itemHeight(itemHeight) {}

std::unique_ptr<int[]> FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                     int& outNumLetters) const {
    // Every code unit gets kerning 0, which comes from value-initializing the array.
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters == 0) {
        return nullptr;
    }
    return std::unique_ptr<int[]>(new (std::nothrow) int[text.length()]());
}

FontAtlas* FontCharMap::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (atlas == nullptr) {
        return nullptr;
    }
    const int textureWidth = _texture->getPixelsWide();
    const int textureHeight = _texture->getPixelsHigh();
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    FontLetterDefinition letter;
    letter.offsetX = 0.0f;
    letter.offsetY = 0.0f;
    letter.textureID = 0;
    letter.validDefinition = true;
    letter.width = static_cast<float>(_itemWidth);
    letter.height = static_cast<float>(_itemHeight);
    // xAdvance is the cell width times the content scale factor: a cell 32 wide at scale 2
    // advances 64.
    letter.xAdvance = static_cast<int>(static_cast<float>(_itemWidth) *
                                       Director::getInstance()->getContentScaleFactor());

    // Integer division drops a partial last row or column: a 100-pixel-wide image with 32-wide
    // cells has 3 columns.
    const int rows = textureHeight / _itemHeight;
    const int columns = textureWidth / _itemWidth;
    // Codes are cut to 16 bits, so of a grid of more cells only the last 65536 are kept; the
    // earlier ones would be replaced by them anyway.
    const int64_t cells = static_cast<int64_t>(rows) * columns;
    const int64_t first = std::max<int64_t>(0, cells - 65536);
    // Cells are numbered row by row. With 3 columns, cell 4 is row 1, column 1, at U = itemWidth
    // and V = itemHeight, and its code is the start code plus 4.
    for (int64_t cell = first; cell < cells; ++cell) {
        const auto row = static_cast<int>(cell / columns);
        const auto column = static_cast<int>(cell % columns);
        // The code wraps modulo 65536 through the unsigned 32-bit addition and the cast to
        // char16_t.
        letter.letterCharUTF16 = static_cast<char16_t>(static_cast<uint32_t>(_mapStartChar) +
                                                       static_cast<uint32_t>(cell));
        letter.U = static_cast<float>(column * _itemWidth);
        letter.V = static_cast<float>(row * _itemHeight);
        atlas->addLetterDefinition(letter);
    }

    // The grid texture itself becomes page 0, the page every definition names.
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace engine
