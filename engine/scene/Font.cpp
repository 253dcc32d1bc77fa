/*
 * Supplies the glyph set a font prepares when its atlas is made. The set is one of two built-in
 * strings, each built once on first use, or a custom string that the font copies.
 * setCurrentGlyphCollection chooses among them, and getCurrentGlyphCollection returns the chosen
 * characters as a C string.
 */
#include "engine/scene/Font.h"

namespace engine {

namespace {

/// The printable characters 33 to 126 in code order, then a space.
std::string makeNeheGlyphs() {
    std::string glyphs;
    for (int c = 33; c <= 126; ++c) {
        glyphs.push_back(static_cast<char>(c));
    }
    glyphs.push_back(' ');
    return glyphs;
}

/// The double quote first, then 33 and 35 to 126, then U+00A1 to U+00FE in UTF-8, then a space.
std::string makeAsciiGlyphs() {
    std::string glyphs = "\"!";
    for (int c = 35; c <= 126; ++c) {
        glyphs.push_back(static_cast<char>(c));
    }
    for (int c = 0xA1; c <= 0xFE; ++c) {
        // Each code from U+00A1 to U+00FE becomes two UTF-8 bytes: 0xC0 joined with the top two
        // bits, then 0x80 joined with the low six. For 0xA1 that gives 0xC2 0xA1.
        glyphs.push_back(static_cast<char>(0xC0 | (c >> 6)));
        glyphs.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    glyphs.push_back(' ');
    return glyphs;
}

const std::string& neheGlyphs() {
    // The string is built on the first call and lives for the rest of the process, so a pointer
    // taken from c_str stays valid after it is returned.
    static const std::string glyphs = makeNeheGlyphs();
    return glyphs;
}

const std::string& asciiGlyphs() {
    static const std::string glyphs = makeAsciiGlyphs();
    return glyphs;
}

}  // namespace

Font::Font() : _usedGlyphs(GlyphCollection::ASCII), _hasCustomGlyphs(false) {}

Font::~Font() = default;

const char* Font::getCurrentGlyphCollection() const {
    // Custom glyphs take precedence over the enum. setCurrentGlyphCollection stores them only for
    // DYNAMIC or CUSTOM with a non-null string.
    if (_hasCustomGlyphs) {
        return _customGlyphs.c_str();
    }
    switch (_usedGlyphs) {
        case GlyphCollection::NEHE:
            return neheGlyphs().c_str();
        case GlyphCollection::ASCII:
            return asciiGlyphs().c_str();
        default:
            return nullptr;
    }
}

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs) {
    // The custom glyphs are cleared first, so a switch to a built-in set, or a null custom string,
    // leaves none of the old glyphs behind.
    _customGlyphs.clear();
    _hasCustomGlyphs = false;
    if (glyphs != GlyphCollection::NEHE && glyphs != GlyphCollection::ASCII &&
        customGlyphs != nullptr) {
        _customGlyphs = customGlyphs;
        _hasCustomGlyphs = true;
    }
    _usedGlyphs = glyphs;
}

}  // namespace engine
