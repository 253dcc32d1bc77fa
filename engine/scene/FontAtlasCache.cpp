#include "engine/scene/FontAtlasCache.h"

#include "engine/core/Director.h"
#include "engine/math/MathUtils.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFreeType.h"

namespace engine {

std::unordered_map<std::string, FontAtlas*>& FontAtlasCache::atlases() {
    static std::unordered_map<std::string, FontAtlas*> map;
    return map;
}

std::string FontAtlasCache::makeFontKey(const std::string& fontFileName, int size,
                                        GlyphCollection glyphs, bool distanceField) {
    std::string key = fontFileName;
    switch (glyphs) {
        case GlyphCollection::DYNAMIC:
            key += "_DYNAMIC_";
            break;
        case GlyphCollection::NEHE:
            key += "_NEHE_";
            break;
        case GlyphCollection::ASCII:
            key += "_ASCII_";
            break;
        case GlyphCollection::CUSTOM:
            key += "_CUSTOM_";
            break;
    }
    if (distanceField) {
        key += "df";
    }
    key += std::to_string(size);
    return key;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config) {
    const bool useDistanceField = config.distanceFieldEnabled && !(config.outlineSize > 0);
    int fontSize = config.fontSize;
    if (useDistanceField) {
        fontSize = saturatingTruncate(FontFreeType::DistanceFieldFontSize /
                                      Director::getInstance()->getContentScaleFactor());
    }
    // Every TrueType atlas grows as texts need glyphs, so its key always says so; the
    // collection only reaches the font.
    const std::string key =
        makeFontKey(config.fontFilePath, fontSize, GlyphCollection::DYNAMIC, useDistanceField) +
        "_outline_" + std::to_string(config.outlineSize);

    auto& map = atlases();
    const auto found = map.find(key);
    if (found != map.end()) {
        found->second->retain();
        return found->second;
    }
    FontFreeType* font =
        FontFreeType::create(config.fontFilePath, fontSize, config.glyphs, config.customGlyphs,
                             useDistanceField, config.outlineSize);
    if (font == nullptr) {
        return nullptr;
    }
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas == nullptr) {
        return nullptr;
    }
    map.emplace(key, atlas);
    return atlas;
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        return false;
    }
    auto& map = atlases();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second == atlas) {
            if (atlas->getReferenceCount() == 1) {
                map.erase(it);
            }
            atlas->release();
            return true;
        }
    }
    return false;
}

}  // namespace engine
