#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/scene/Font.h"

struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace engine {

/// A TrueType font opened with FreeType at a pixel size (the point size times the content scale
/// factor): renders single glyphs for its atlas, optionally with a stroked outline in a second
/// channel or as a signed distance field, and answers line metrics and kerning. The bytes of a
/// font file are read once and shared by every font of that file.
class FontFreeType : public Font {
public:
    /// Pixels of distance a distance map spreads beyond the glyph on each side.
    static const int DistanceMapSpread = 3;
    /// The one size distance-field fonts are made at (divided by the content scale factor).
    static const int DistanceFieldFontSize = 50;

    /// The font with its creation reference (not autoreleased; createFontAtlas takes it over),
    /// or null (with a log line naming the file) when the file cannot be read or opened, has no
    /// Unicode map, or the size cannot be set.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false,
                                int outline = 0);
    /// Shuts the FreeType library down; while fonts still use it, the last one to go does so.
    static void shutdownFreeType();

    /// A new atlas holding this font, the fixed collection's glyphs prepared; the font's
    /// creation reference passes to it (the font is released even when no atlas is made).
    FontAtlas* createFontAtlas() override;
    /// Null without a face or for an empty text; entry 0 is 0, entry i the kerning of the pair
    /// (i - 1, i).
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;
    int getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const;
    int getFontMaxHeight() const override;
    virtual int getFontAscender() const;

    /// The glyph's pixels (8-bit grey, or two channels, outline then glyph, with an outline),
    /// rows of outWidth bytes (pixels), owned by the font and valid until the next glyph. Null
    /// for a glyph without an image: then xAdvance tells whether it advances at all.
    virtual const unsigned char* getGlyphBitmap(char16_t code, long& outWidth, long& outHeight,
                                                Rect& outRect, int& xAdvance);
    /// Copies a glyph image into a 512-pixel-wide page at (posX, posY): as its distance map, as
    /// two bytes a pixel with an outline, else one byte a pixel. What falls outside the page is
    /// cut off.
    void renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap,
                      long bitmapWidth, long bitmapHeight);

    /// The signed distance map of a width × height 8-bit image: (width + 6) × (height + 6)
    /// bytes, 128 on the contour, 16 more per pixel inside, 16 less per pixel outside. Null for
    /// an empty or oversized image.
    static std::unique_ptr<unsigned char[]> makeDistanceMap(const unsigned char* img, long width,
                                                            long height);

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    /// Pixels: the requested outline times the content scale factor.
    float getOutlineSize() const { return _outlineSize; }
    const std::string& getFontName() const { return _fontName; }

protected:
    FontFreeType(bool distanceFieldEnabled, int outline);
    ~FontFreeType() override;

    bool createFontObject(const std::string& fontName, int fontSize);

private:
    /// The glyph's outline stroked outside, rendered anti-aliased into outBitmap (8-bit grey,
    /// pitch = width) with its grid-fitted box; false when there is none.
    bool getGlyphBitmapWithOutline(char16_t code, long& outWidth, long& outHeight,
                                   std::vector<unsigned char>& outBitmap);

    FT_FaceRec_* _fontRef;
    FT_StrokerRec_* _stroker;
    std::string _fontName;
    bool _fontDataReferenced;
    bool _distanceFieldEnabled;
    float _outlineSize;
    /// The last glyph's pixels as getGlyphBitmap hands them out.
    std::vector<unsigned char> _glyphBitmap;
};

}  // namespace engine
