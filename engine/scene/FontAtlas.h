#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {

class Font;
class FontFreeType;
class Texture2D;

/// Where one code unit's glyph lies in its atlas page and how it is placed.
struct FontLetterDefinition {
    char16_t letterCharUTF16 = 0;
    /// Top-left corner of the glyph image in its page, points.
    float U = 0.0f;
    float V = 0.0f;
    /// Size of the glyph image in the page, points.
    float width = 0.0f;
    float height = 0.0f;
    /// Pixels from the pen to the image's left edge.
    float offsetX = 0.0f;
    /// Pixels from the line's top down to the image's top edge.
    float offsetY = 0.0f;
    /// The atlas page of the image.
    int textureID = 0;
    /// The letter can be drawn or at least advances.
    bool validDefinition = false;
    /// Pixels the pen moves after the letter.
    int xAdvance = 0;
    /// Pixels of free space between the image's bottom and the bottom of the line box.
    int clipBottom = 0;
};

/// The pages and letter definitions a font's labels draw from. A TrueType atlas packs glyphs
/// into 512 × 512 pages as texts need them; other fonts fill theirs when they make it.
class FontAtlas : public Ref {
public:
    static constexpr int CacheTextureWidth = 512;
    static constexpr int CacheTextureHeight = 512;

    /// Retains the font; a TrueType font gets its first page (check getTexture(0)).
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// Retains the texture under the slot; one already there is let go.
    void addTexture(Texture2D* texture, int slot);
    /// The texture of the slot; a missing slot is entered as null.
    Texture2D* getTexture(int slot);
    /// Every slot, some possibly null.
    const std::unordered_map<int, RefPtr<Texture2D>>& getTextures() const { return _atlasTextures; }

    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    /// Found: the whole definition is copied out. Not found: only its valid flag is cleared.
    bool getLetterDefinitionForChar(char16_t letterCharUTF16,
                                    FontLetterDefinition& letterDefinition) const;

    /// Renders and packs the glyphs of the text not yet in the atlas and uploads the rows they
    /// touched. False when the font is no TrueType font.
    bool prepareLetterDefinitions(const std::u16string& utf16Text);

    float getLineHeight() const { return _commonLineHeight; }
    void setLineHeight(float newHeight) { _commonLineHeight = newHeight; }
    Font* getFont() const { return _font.get(); }

    /// Filtering of pages made from now on.
    void setAntiAliasTexParameters() { _antialiasEnabled = true; }
    void setAliasTexParameters() { _antialiasEnabled = false; }

private:
    /// Uploads rows [startY, startY + height) of the page buffer to the current page, cut at the
    /// page's bottom.
    void uploadRows(int startY, int height);
    /// A new page texture from the page buffer; null when GL refuses it.
    RefPtr<Texture2D> makePageTexture() const;

    // Declared before the font, so that an atlas lets its font go before its page textures.
    std::unordered_map<int, RefPtr<Texture2D>> _atlasTextures;
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight = 0.0f;
    RefPtr<Font> _font;
    FontFreeType* _fontFreeType;
    int _currentPage = 0;
    std::unique_ptr<unsigned char[]> _currentPageData;
    int _currentPageDataSize = CacheTextureWidth * CacheTextureHeight;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    float _letterPadding = 0.0f;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
};

}  // namespace engine
