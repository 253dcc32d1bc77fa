#pragma once

#include <string>
#include <unordered_map>

#include "engine/math/Vec2.h"
#include "engine/scene/Font.h"
#include "engine/scene/TTFConfig.h"

namespace engine {

class FontAtlas;
class Texture2D;

/// The process-wide table of font atlases shared between labels, keyed by font, size and
/// variant. It holds no reference of its own: every atlas it hands out carries one reference for
/// the caller, given back through releaseFontAtlas, and an entry lives while any caller holds
/// its atlas.
class FontAtlasCache {
public:
    /// The atlas of the TrueType request; made (font and atlas) on a miss; null when the font or
    /// its atlas cannot be made, then nothing is stored.
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    /// The atlas of a bitmap font, keyed by the file name alone: a later request with another
    /// image offset gets the first atlas.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName,
                                      const Vec2& imageOffset = Vec2(0.0f, 0.0f));
    /// The atlas of a character-map property list.
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    /// The atlas of a grid texture, keyed by its GL name, cell size and start character.
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                          int startCharMap);
    /// The atlas of a grid image file, keyed by its name, cell size and start character.
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth,
                                          int itemHeight, int startCharMap);
    /// Gives one reference back; the entry goes with the last one. False for null or an atlas
    /// the cache did not hand out.
    static bool releaseFontAtlas(FontAtlas* atlas);

    /// The file name, the collection's word ("_DYNAMIC_", "_NEHE_", "_ASCII_", "_CUSTOM_"), "df"
    /// with a distance field, then the size.
    static std::string makeFontKey(const std::string& fontFileName, int size,
                                   GlyphCollection glyphs, bool distanceField);

private:
    static std::unordered_map<std::string, FontAtlas*>& atlases();
    /// The cached atlas under the key (one more reference), else the atlas of the font that
    /// makeFont answers, stored under the key; null when either cannot be made.
    template <class MakeFont>
    static FontAtlas* findOrMake(const std::string& key, MakeFont makeFont);
};

}  // namespace engine
