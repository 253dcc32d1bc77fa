/*
 * Keeps one shared atlas per font request, in a function-local map keyed by a string. The key is
 * built from the file name, a collection word, a distance-field flag and the size. Each getter
 * builds its key and hands findOrMake a lambda that makes the font only on a miss; on a hit the
 * stored atlas is retained instead. releaseFontAtlas is the counterpart of each successful getter
 * call: it gives back one reference and removes the entry when the last one goes.
 */
#include "engine/scene/FontAtlasCache.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/StringUtils.h"
#include "engine/math/MathUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontCharMap.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/FontFreeType.h"

namespace engine {

std::unordered_map<std::string, FontAtlas*>& FontAtlasCache::atlases() {
    // The map is a function-local static built on first use, so it exists whenever any getter or
    // release runs.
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
    // Example: "a.ttf" at size 24 with DYNAMIC and a distance field gives "a.ttf_DYNAMIC_df24".
    key += std::to_string(size);
    return key;
}

template <class MakeFont>
FontAtlas* FontAtlasCache::findOrMake(const std::string& key, MakeFont makeFont) {
    auto& map = atlases();
    const auto found = map.find(key);
    if (found != map.end()) {
        // A hit hands out one more reference. The pointer kept in the map holds no reference of
        // its own.
        found->second->retain();
        return found->second;
    }
    // The atlas keeps the font: it retains an autoreleased one and takes over the creation
    // reference of a TrueType one.
    Font* font = makeFont();
    if (font == nullptr) {
        return nullptr;
    }
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas == nullptr) {
        return nullptr;
    }
    // The atlas's creation reference becomes the first caller's, and the map stores a plain
    // pointer.
    map.emplace(key, atlas);
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config) {
    // An outline turns the distance field off. With a distance field the size is fixed, so
    // requests that differ only in fontSize share one atlas.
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

    return findOrMake(key, [&]() {
        return FontFreeType::create(config.fontFilePath, fontSize, config.glyphs,
                                    config.customGlyphs, useDistanceField, config.outlineSize);
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName,
                                           const Vec2& imageOffset) {
    // Size 0 and CUSTOM are fixed here, so the key varies with the file name alone.
    return findOrMake(makeFontKey(fontFileName, 0, GlyphCollection::CUSTOM, false),
                      [&]() { return FontFNT::create(fontFileName, imageOffset); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    return findOrMake(makeFontKey(plistFile, 0, GlyphCollection::CUSTOM, false),
                      [&]() { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                               int startCharMap) {
    if (texture == nullptr) {
        logMessage("FontAtlasCache: a character map without a texture");
        return nullptr;
    }
    // The texture's GL name stands for the texture in the key, so two textures with the same cells
    // get separate atlases.
    const std::string name =
        formatString("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    return findOrMake(makeFontKey(name, 0, GlyphCollection::CUSTOM, false), [&]() {
        return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap);
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth,
                                               int itemHeight, int startCharMap) {
    std::string name =
        formatString("name:%s_%d_%d_%d", charMapFile.c_str(), itemWidth, itemHeight, startCharMap);
    // The name part of the key is held to 249 characters.
    if (name.size() > 249) {
        name.resize(249);
    }
    return findOrMake(makeFontKey(name, 0, GlyphCollection::CUSTOM, false), [&]() {
        return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        return false;
    }
    auto& map = atlases();
    // The map is keyed by string, so the atlas is found by a linear search over the values.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second == atlas) {
            // A count of 1 means this release gives back the last reference. The entry is erased
            // before release, while the pointer is still valid.
            if (atlas->getReferenceCount() == 1) {
                map.erase(it);
            }
            atlas->release();
            return true;
        }
    }
    // Returns false for an atlas that is not in the map, and its reference count is left
    // unchanged.
    return false;
}

}  // namespace engine
