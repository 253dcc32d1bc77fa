#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Rect.h"

namespace engine {

/// One glyph of a bitmap font: where its image lies in the font's image and how it is placed.
struct BMFontDef {
    /// Unicode code point.
    unsigned int charID = 0;
    /// The glyph image in the font's image, pixels.
    Rect rect;
    /// Pixels from the pen to the image's left edge.
    int16_t xOffset = 0;
    /// Pixels from the line's top to the image's top edge.
    int16_t yOffset = 0;
    /// Pixels the pen moves.
    int16_t xAdvance = 0;
};

/// Parsed and kept; layout does not use it.
struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct BMFontDefHashElement;
struct BMFontKerningHashElement;

/// The parsed description of a bitmap font (.fnt, text or binary form): its glyphs, line height,
/// padding, image and kerning pairs. Descriptions are parsed once and kept in a process-wide
/// cache keyed by the file name as passed, until FontFNT::purgeCachedData.
class BMFontConfiguration : public Ref {
public:
    /// The cached configuration of the file, else a new one that is then cached; null when the
    /// file gives none.
    static BMFontConfiguration* getCached(const std::string& fntFile);
    /// A new configuration (autoreleased); null (with a log line) when the file is unreadable,
    /// empty, starts with a 0 byte, or is a binary description whose blocks run past its end.
    static BMFontConfiguration* create(const std::string& fntFile);
    /// Releases every cached configuration and the cache itself.
    static void purgeCachedConfigurations();

    ~BMFontConfiguration() override;

    BMFontConfiguration(const BMFontConfiguration&) = delete;
    BMFontConfiguration& operator=(const BMFontConfiguration&) = delete;

    /// Reads the whole file in its form; the set of character ids seen (owned by the
    /// configuration), or null when the file gives no configuration.
    std::set<unsigned int>* parseConfigFile(const std::string& controlFile);

    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    /// The full path of the glyph image.
    const std::string& getAtlasName() const { return _atlasName; }
    /// Every character id seen; null before parsing.
    const std::set<unsigned int>* getCharacterSet() const { return _characterSet.get(); }
    /// The character table in the order of definition; an id defined twice is there twice.
    std::vector<BMFontDef> getCharacterDefinitions() const;
    std::size_t getKerningCount() const;
    /// The amount stored under the key, 0 when there is none.
    int getKerningAmount(int key) const;

    /// (first << 16) or'ed with second, computed unsigned so that any first gives a key.
    static int kerningKey(uint32_t first, uint32_t second) {
        return static_cast<int>((first << 16) | second);
    }

protected:
    BMFontConfiguration();

private:
    void parseTextConfigFile(const std::string& text, const std::string& controlFile);
    bool parseBinaryConfigFile(const unsigned char* data, std::size_t size,
                               const std::string& controlFile);
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    void parseImageFileName(const std::string& line, const std::string& controlFile);
    void parseCharacterDefinition(const std::string& line);
    void parseKerningEntry(const std::string& line);
    void addCharacter(const BMFontDef& def);
    void addKerning(int key, int amount);
    void purgeFontDefDictionary();
    void purgeKerningDictionary();

    BMFontDefHashElement* _fontDefDictionary;
    int _commonHeight;
    BMFontPadding _padding;
    std::string _atlasName;
    BMFontKerningHashElement* _kerningDictionary;
    std::unique_ptr<std::set<unsigned int>> _characterSet;
};

}  // namespace engine
