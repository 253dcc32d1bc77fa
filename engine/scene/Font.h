#pragma once

#include <memory>
#include <string>

#include "engine/core/Ref.h"

namespace engine {

class FontAtlas;

/// Which glyphs a font prepares when its atlas is made.
enum class GlyphCollection {
    DYNAMIC = 0,
    NEHE = 1,
    ASCII = 2,
    CUSTOM = 3,
};

/// A font that labels draw through a font atlas: it makes the atlas and answers kerning.
class Font : public Ref {
public:
    ~Font() override;

    /// A new atlas (reference count 1) or null.
    virtual FontAtlas* createFontAtlas() = 0;
    /// One kerning value (pixels) per code unit of the text, or null; outNumLetters is the
    /// number of entries.
    virtual std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                    int& outNumLetters) const = 0;
    /// The custom glyphs when set; else the built-in set of NEHE or ASCII; null for DYNAMIC and
    /// for CUSTOM without glyphs.
    virtual const char* getCurrentGlyphCollection() const;
    virtual int getFontMaxHeight() const { return 0; }

    /// For NEHE and ASCII the custom glyphs are dropped; for the other two a copy of the given
    /// glyphs is kept (none for null).
    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

protected:
    Font();

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    GlyphCollection _usedGlyphs;
    bool _hasCustomGlyphs;
    std::string _customGlyphs;
};

}  // namespace engine
