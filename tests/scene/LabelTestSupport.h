#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/Label.h"
#include "tests/support/TempBundle.h"

namespace engine {
namespace test {

/// The Debian font files the text tests use (never copies kept in the tree).
constexpr const char* kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kComfortaaBoldPath = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

/// Copies a system font file into the bundle under its own file name; the name, or "" (with a
/// test failure) when the font is not installed.
inline std::string copyFontIntoBundle(const TempBundle& bundle, const std::string& path) {
    const std::string bytes = bundle.readFile(path);
    EXPECT_FALSE(bytes.empty()) << path << " is missing: run tools/setup";
    const std::string name = path.substr(path.find_last_of('/') + 1);
    bundle.writeFile(name, bytes);
    return name;
}

/// One glyph of a fake font: its metrics rectangle, the size and grey value of its bitmap, and
/// its advance. A bitmap of zero size is a blank.
struct FakeGlyph {
    float rectWidth = 10.0f;
    float rectHeight = 10.0f;
    long bitmapWidth = 10;
    long bitmapHeight = 10;
    unsigned char value = 255;
    int advance = 12;
    float bearingX = 0.0f;
    float bearingY = -10.0f;
};

/// A TrueType font without a face whose metrics and glyphs a test dictates, so that packing and
/// layout can be checked to the pixel. Code units without an entry take the default glyph;
/// those in `missing` have no glyph at all.
class FakeFont : public FontFreeType {
public:
    FakeFont(int lineHeight, int ascender)
        : FontFreeType(false, 0), _lineHeight(lineHeight), _ascender(ascender) {}

    int getFontMaxHeight() const override { return _lineHeight; }
    int getFontAscender() const override { return _ascender; }

    const unsigned char* getGlyphBitmap(char16_t code, long& outWidth, long& outHeight,
                                        Rect& outRect, int& xAdvance) override {
        outWidth = outHeight = 0;
        xAdvance = 0;
        outRect = Rect(0, 0, 0, 0);
        if (missing.find(code) != std::u16string::npos) {
            return nullptr;
        }
        const auto found = glyphs.find(code);
        const FakeGlyph& glyph = found != glyphs.end() ? found->second : defaultGlyph;
        xAdvance = glyph.advance;
        if (glyph.bitmapWidth == 0 || glyph.bitmapHeight == 0) {
            return nullptr;
        }
        _pixels.assign(static_cast<std::size_t>(glyph.bitmapWidth * glyph.bitmapHeight),
                       glyph.value);
        outRect = Rect(glyph.bearingX, glyph.bearingY, glyph.rectWidth, glyph.rectHeight);
        outWidth = glyph.bitmapWidth;
        outHeight = glyph.bitmapHeight;
        return _pixels.data();
    }

    std::map<char16_t, FakeGlyph> glyphs;
    FakeGlyph defaultGlyph;
    std::u16string missing;

private:
    int _lineHeight;
    int _ascender;
    std::vector<unsigned char> _pixels;
};

/// A new fake font set up by `configure`, and its atlas (reference count 1, not in the cache).
inline FontAtlas* makeFakeAtlas(int lineHeight, int ascender,
                                const std::function<void(FakeFont&)>& configure = nullptr) {
    auto* font = new FakeFont(lineHeight, ascender);
    font->setCurrentGlyphCollection(GlyphCollection::DYNAMIC);
    if (configure) {
        configure(*font);
    }
    return font->createFontAtlas();
}

/// A label whose inner state tests read.
class LabelProbe : public Label {
public:
    static LabelProbe* create() {
        auto* label = new LabelProbe();
        label->autorelease();
        return label;
    }

    ~LabelProbe() override {
        // The lent atlas is unknown to the cache, which would not take it back.
        if (_lentAtlas != nullptr && _fontAtlas == _lentAtlas) {
            _lentAtlas->release();
            _fontAtlas = nullptr;
        }
    }

    /// Lays the text out on a fake atlas, which the cache does not know: the label holds a
    /// reference of its own until it goes.
    void useAtlas(FontAtlas* atlas, const std::string& text, float width = 0, float height = 0,
                  TextHAlignment h = TextHAlignment::LEFT, TextVAlignment v = TextVAlignment::TOP) {
        atlas->retain();
        _lentAtlas = atlas;
        // Drawn as a TrueType label is, with the text colour of the alpha-only shader.
        _currentLabelType = LabelFontKind::TTF;
        setFontAtlas(atlas, false, true);
        updateShaderProgram();
        setDimensionsInternal(width, height);
        setAlignment(h, v);
        setString(text);
        getContentSize();
    }
    void layoutLetters() override {
        ++layouts;
        Label::layoutLetters();
    }

    int letterCount() const { return _limitShowCount; }
    const LetterRecord& letter(int i) const { return _lettersInfo.at(static_cast<size_t>(i)); }
    int lineCount() const { return _currNumLines; }
    const std::u16string& utf16() const { return _utf16Text; }
    LabelEffect effect() const { return _currLabelEffect; }
    LabelFontKind kind() const { return _currentLabelType; }
    bool contentDirty() const { return _contentDirty; }
    int shadowBlur() const { return _shadowBlurRadius; }
    const Size& shadowOffset() const { return _shadowOffset; }
    bool shadowEnabled() const { return _shadowEnabled; }
    FontAtlas* atlas() const { return _fontAtlas; }
    std::size_t pages() const { return pageCount(); }
    Sprite* textSprite() const { return _textSprite.get(); }
    float lineHeight() const { return _commonLineHeight; }
    void setBreakWithoutSpaces(bool on) { _lineBreakWithoutSpaces = on; }
    void setBox(float width, float height) { setDimensionsInternal(width, height); }

    int layouts = 0;

private:
    FontAtlas* _lentAtlas = nullptr;
};

}  // namespace test
}  // namespace engine
