#pragma once

#include <string>

#include "engine/scene/Font.h"

namespace engine {

/// A request for a TrueType font: the file, its size in whole points and its variant.
struct TTFConfig {
    std::string fontFilePath;
    int fontSize = 12;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    /// Not owned: the caller keeps the string alive while the request is used.
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;

    TTFConfig() = default;
    TTFConfig(const std::string& filePath, int size = 12,
              GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
              const char* customGlyphCollection = nullptr, bool useDistanceField = false,
              int outline = 0)
        : fontFilePath(filePath),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline) {}
};

}  // namespace engine
