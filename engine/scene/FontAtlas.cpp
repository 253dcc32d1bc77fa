/*
 * Packs a TrueType font's glyphs into 512 × 512 pages as texts ask for them.
 * prepareLetterDefinitions renders each missing code unit into a CPU page buffer, records where it
 * lies, then uploads the touched rows to the current page texture. Glyphs are placed left to right
 * in rows one common line height tall. A glyph that would overrun the width starts a new row, and
 * a row that would reach the bottom starts a fresh page. Other fonts skip all of this and fill
 * their atlas through addLetterDefinition and addTexture.
 */
#include "engine/scene/FontAtlas.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/math/MathUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Font.h"
#include "engine/scene/FontFreeType.h"

namespace engine {

// The dynamic_cast decides what kind of atlas this is. A font that is not TrueType gets no page
// buffer and no page texture, and prepareLetterDefinitions checks for that.
FontAtlas::FontAtlas(Font& font) : _font(&font), _fontFreeType(dynamic_cast<FontFreeType*>(&font)) {
    if (_fontFreeType == nullptr) {
        return;
    }
    _commonLineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    if (_fontFreeType->isDistanceFieldEnabled()) {
        // Each glyph image is padded by twice the distance map's spread, half on each side.
        _letterPadding = 2.0f * FontFreeType::DistanceMapSpread;
    }
    const float outlineSize = _fontFreeType->getOutlineSize();
    if (outlineSize > 0.0f) {
        _commonLineHeight += 2.0f * outlineSize;
        // An outlined font uses two bytes per pixel, so the buffer holds 512 × 512 × 2 bytes.
        // makePageTexture picks AI88 and uploadRows computes its offsets to match.
        _currentPageDataSize *= 2;
    }
    // The buffer is value-initialized, so the first page starts blank.
    _currentPageData.reset(new (std::nothrow) unsigned char[_currentPageDataSize]());
    if (!_currentPageData) {
        logMessage("FontAtlas: no memory for a page of %d bytes", _currentPageDataSize);
        return;
    }
    // If the texture cannot be made, slot 0 stays empty and getTexture(0) returns null.
    const RefPtr<Texture2D> texture = makePageTexture();
    if (texture) {
        addTexture(texture.get(), 0);
    }
}

FontAtlas::~FontAtlas() = default;

RefPtr<Texture2D> FontAtlas::makePageTexture() const {
    const bool outline = _fontFreeType->getOutlineSize() > 0.0f;
    auto texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
    if (!texture) {
        return nullptr;
    }
    const auto format = outline ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    if (!texture->initWithData(
            _currentPageData.get(), _currentPageDataSize, format, CacheTextureWidth,
            CacheTextureHeight,
            Size(static_cast<float>(CacheTextureWidth), static_cast<float>(CacheTextureHeight)))) {
        logMessage("FontAtlas: page %d cannot be made", _currentPage);
        return nullptr;
    }
    if (_antialiasEnabled) {
        texture->setAntiAliasTexParameters();
    } else {
        texture->setAliasTexParameters();
    }
    return texture;
}

void FontAtlas::addTexture(Texture2D* texture, int slot) {
    _atlasTextures[slot] = texture;
}

Texture2D* FontAtlas::getTexture(int slot) {
    return _atlasTextures[slot].get();
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition) {
    // A second definition for the same code unit replaces the first.
    _letterDefinitions[letterDefinition.letterCharUTF16] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letterCharUTF16,
                                           FontLetterDefinition& letterDefinition) const {
    const auto found = _letterDefinitions.find(letterCharUTF16);
    if (found == _letterDefinitions.end()) {
        letterDefinition.validDefinition = false;
        return false;
    }
    letterDefinition = found->second;
    return true;
}

void FontAtlas::uploadRows(int startY, int height) {
    // A line taller than what is left of the page (or than the page) is cut at its bottom.
    height = std::min(height, CacheTextureHeight - startY);
    Texture2D* texture = getTexture(_currentPage);
    if (height <= 0 || startY < 0 || texture == nullptr) {
        return;
    }
    // The row offset must use the same bytes per pixel as the buffer. The width passed to the
    // texture is in pixels.
    const int bytesPerPixel = _fontFreeType->getOutlineSize() > 0.0f ? 2 : 1;
    const std::size_t rowOffset =
        static_cast<std::size_t>(startY) * CacheTextureWidth * bytesPerPixel;
    texture->updateWithData(_currentPageData.get() + rowOffset, 0, startY, CacheTextureWidth,
                            height);
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16Text) {
    if (_fontFreeType == nullptr || !_currentPageData) {
        return false;
    }
    const float offsetAdjust = _letterPadding / 2.0f;
    // bottomHeight is the space between the line's bottom and the ascender line, truncated once
    // and used for every glyph's clipBottom.
    const int bottomHeight = saturatingTruncate(_commonLineHeight - _fontAscender);
    // startY keeps the first row touched in this call, so the final upload starts there.
    int startY = saturatingTruncate(_currentPageOrigY);
    const float scale = Director::getInstance()->getContentScaleFactor();
    if (utf16Text.empty()) {
        return true;
    }

    bool prepared = false;
    for (const char16_t code : utf16Text) {
        // Code units already defined, blanks included, are skipped, so a repeated text costs only
        // lookups.
        if (_letterDefinitions.find(code) != _letterDefinitions.end()) {
            continue;
        }
        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        const unsigned char* bitmap =
            _fontFreeType->getGlyphBitmap(code, bitmapWidth, bitmapHeight, rect, xAdvance);

        FontLetterDefinition definition;
        definition.letterCharUTF16 = code;
        if (bitmap != nullptr && bitmapWidth > 0 && bitmapHeight > 0) {
            definition.validDefinition = true;
            definition.width = rect.size.width + _letterPadding;
            definition.height = rect.size.height + _letterPadding;
            definition.offsetX = rect.origin.x + offsetAdjust;
            definition.offsetY = _fontAscender + rect.origin.y - offsetAdjust;
            definition.clipBottom = saturatingTruncate(
                bottomHeight - (definition.height + rect.origin.y + offsetAdjust));

            // A glyph that would pass the right edge starts a new row at x 0, one common line
            // height lower.
            if (_currentPageOrigX + definition.width > CacheTextureWidth) {
                _currentPageOrigY += _commonLineHeight;
                _currentPageOrigX = 0.0f;
                // If that new row would reach the page bottom, the rest of the old page is
                // uploaded and the buffer is zeroed. A new page texture is then made from the
                // blank buffer, and the glyph goes at the top-left of that page.
                if (_currentPageOrigY + _commonLineHeight >= CacheTextureHeight) {
                    uploadRows(startY, CacheTextureHeight - startY);
                    startY = 0;
                    _currentPageOrigY = 0.0f;
                    std::memset(_currentPageData.get(), 0,
                                static_cast<std::size_t>(_currentPageDataSize));
                    ++_currentPage;
                    // _currentPage is raised before makePageTexture runs, because that method
                    // names the page in its log message.
                    addTexture(makePageTexture().get(), _currentPage);
                }
            }
            _fontFreeType->renderCharAt(
                _currentPageData.get(), saturatingTruncate(_currentPageOrigX),
                saturatingTruncate(_currentPageOrigY), bitmap, bitmapWidth, bitmapHeight);

            // U and V are recorded in pixels here; the divisions below turn size and position into
            // points.
            definition.U = _currentPageOrigX;
            definition.V = _currentPageOrigY;
            definition.textureID = _currentPage;
            // One pixel of gap separates neighbouring glyphs in a row.
            _currentPageOrigX += definition.width + 1.0f;

            definition.width /= scale;
            definition.height /= scale;
            definition.U /= scale;
            definition.V /= scale;
        } else {
            // A blank such as a space: it advances but has no image.
            definition.validDefinition = xAdvance != 0;
            // The pen still moves one pixel, so each blank leaves one column unused.
            _currentPageOrigX += 1.0f;
        }
        definition.xAdvance = xAdvance;
        _letterDefinitions[code] = definition;
        prepared = true;
    }

    if (prepared) {
        // The upload runs from startY to the bottom of the current row. After a page change startY
        // is 0, so only the new page's rows are sent. Example: startY 0, origin Y 40 and line
        // height 20 upload 60 rows.
        uploadRows(startY, saturatingTruncate(_currentPageOrigY - startY + _commonLineHeight));
    }
    // Returns true even when every code unit was already in the atlas.
    return true;
}

}  // namespace engine
