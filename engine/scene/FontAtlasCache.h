#pragma once

#include <string>
#include <unordered_map>

#include "engine/scene/Font.h"
#include "engine/scene/TTFConfig.h"

namespace engine {

class FontAtlas;

/// The process-wide table of font atlases shared between labels, keyed by font, size and
/// variant. It holds no reference of its own: every atlas it hands out carries one reference for
/// the caller, given back through releaseFontAtlas, and an entry lives while any caller holds
/// its atlas.
class FontAtlasCache {
public:
    /// The atlas of the TrueType request; made (font and atlas) on a miss; null when the font or
    /// its atlas cannot be made, then nothing is stored.
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    /// Gives one reference back; the entry goes with the last one. False for null or an atlas
    /// the cache did not hand out.
    static bool releaseFontAtlas(FontAtlas* atlas);

    /// The file name, the collection's word ("_DYNAMIC_", "_NEHE_", "_ASCII_", "_CUSTOM_"), "df"
    /// with a distance field, then the size.
    static std::string makeFontKey(const std::string& fontFileName, int size,
                                   GlyphCollection glyphs, bool distanceField);

private:
    static std::unordered_map<std::string, FontAtlas*>& atlases();
};

}  // namespace engine
