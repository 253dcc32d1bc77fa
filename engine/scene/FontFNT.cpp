/*
 * Builds bitmap fonts from a parsed .fnt configuration. create fetches the configuration from
 * BMFontConfiguration's cache, checks that its glyph image loads through the Director's texture
 * cache, and converts the image offset from pixels to points. createFontAtlas copies every
 * character definition into a FontAtlas letter on page 0 and attaches the image as that page.
 * Kerning queries look up pair amounts in the same configuration, which the font keeps for its
 * whole life.
 */
#include "engine/scene/FontFNT.h"

#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/FontAtlas.h"

namespace engine {

namespace {

// Null when there is no texture cache or the configuration names no image, so an empty name never
// reaches addImage.
Texture2D* loadImage(const std::string& path) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache != nullptr && !path.empty() ? cache->addImage(path) : nullptr;
}

}  // namespace

// The image is loaded here only to refuse a font whose glyphs cannot be shown; createFontAtlas
// fetches it again through the same cache.
FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = BMFontConfiguration::getCached(fntFilePath);
    if (configuration == nullptr) {
        return nullptr;
    }
    if (loadImage(configuration->getAtlasName()) == nullptr) {
        logMessage("FontFNT: the image \"%s\" of \"%s\" does not load",
                   configuration->getAtlasName().c_str(), fntFilePath.c_str());
        return nullptr;
    }
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
    // The allocation result is passed as the success flag, so a failed allocation gives null.
    return autoreleasedOrNull(font, font != nullptr);
}

void FontFNT::purgeCachedData() {
    BMFontConfiguration::purgeCachedConfigurations();
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration) {
    // Offsets arrive in pixels and are stored in points: at a content scale factor of 2, an offset
    // of (10, 4) becomes (5, 2).
    const float scale = Director::getInstance()->getContentScaleFactor();
    _imageOffset = Vec2(imageOffset.x / scale, imageOffset.y / scale);
}

FontFNT::~FontFNT() = default;

std::unique_ptr<int[]> FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                 int& outNumLetters) const {
    // Set before any early return, so an empty text reports 0 letters.
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters == 0) {
        return nullptr;
    }
    // The array is zero-filled, so the last entry, which has no following character, stays 0: for
    // "AV." the entries are kern(A,V), kern(V,.), 0.
    std::unique_ptr<int[]> sizes(new (std::nothrow) int[text.length()]());
    if (!sizes) {
        return nullptr;
    }
    for (std::size_t i = 0; i + 1 < text.length(); ++i) {
        sizes[i] = getHorizontalKerningForChars(text[i], text[i + 1]);
    }
    return sizes;
}

int FontFNT::getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const {
    return _configuration->getKerningAmount(BMFontConfiguration::kerningKey(firstChar, secondChar));
}

FontAtlas* FontFNT::createFontAtlas() {
    const std::vector<BMFontDef> definitions = _configuration->getCharacterDefinitions();
    const std::set<unsigned int>* characterSet = _configuration->getCharacterSet();
    // A font without characters or with a zero line height is refused before any atlas exists.
    if (definitions.empty() || characterSet == nullptr || characterSet->empty() ||
        _configuration->getCommonHeight() == 0) {
        logMessage("FontFNT: the font has no characters or no line height");
        return nullptr;
    }
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (atlas == nullptr) {
        return nullptr;
    }
    atlas->setLineHeight(static_cast<float>(_configuration->getCommonHeight()));

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const BMFontDef& def : definitions) {
        FontLetterDefinition letter;
        letter.letterCharUTF16 = static_cast<char16_t>(def.charID);
        letter.offsetX = def.xOffset;
        letter.offsetY = def.yOffset;
        // Rectangles are in pixels of the image; dividing by the scale factor gives points, and
        // the offset is added already in points.
        letter.U = def.rect.origin.x / scale + _imageOffset.x;
        letter.V = def.rect.origin.y / scale + _imageOffset.y;
        letter.width = def.rect.size.width / scale;
        letter.height = def.rect.size.height / scale;
        letter.textureID = 0;
        letter.validDefinition = true;
        letter.xAdvance = def.xAdvance;
        letter.clipBottom = 0;
        // A later id with the same low 16 bits replaces an earlier one.
        atlas->addLetterDefinition(letter);
    }

    // If the image no longer loads, the atlas with its letters already added is released and null
    // is returned.
    Texture2D* texture = loadImage(_configuration->getAtlasName());
    if (texture == nullptr) {
        logMessage("FontFNT: the image \"%s\" does not load",
                   _configuration->getAtlasName().c_str());
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

}  // namespace engine
