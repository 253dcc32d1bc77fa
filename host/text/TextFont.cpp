/*
 * Scales the shared face's metrics, which are stored in font units, to this font's point size, and
 * sets the FreeType face to that size only when a caller is about to load glyphs. The face is
 * shared between fonts, so a caller must call activate before reading glyph data. The metric
 * getters divide by units_per_EM and do not depend on the face's current size.
 */
#include "host/text/TextFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <utility>

namespace host {

namespace {

// At 72 dots per inch, FreeType's pixel size equals the point size.
constexpr unsigned kDotsPerInch = 72;

}  // namespace

TextFont::TextFont(std::shared_ptr<TextFace> face, double pointSize)
    : _face(std::move(face)), _pointSize(pointSize) {}

std::optional<TextFont> TextFont::make(std::shared_ptr<TextFace> face, double pointSize) {
    // Sizes go to FreeType in 26.6 fixed point; far beyond any screen, they would overflow it.
    if (!face || !std::isfinite(pointSize) || pointSize <= 0.0 || pointSize > 1.0e6) {
        return std::nullopt;
    }
    return TextFont(std::move(face), pointSize);
}

double TextFont::getAscender() const {
    const FT_Face face = _face->getFTFace();
    // For example, an ascender of 1901 units with units_per_EM of 2048 at 12 points gives 1901 *
    // 12 / 2048, about 11.14.
    return face->ascender * _pointSize / face->units_per_EM;
}

double TextFont::getDescender() const {
    const FT_Face face = _face->getFTFace();
    return face->descender * _pointSize / face->units_per_EM;
}

double TextFont::getLineHeight() const {
    const FT_Face face = _face->getFTFace();
    return face->height * _pointSize / face->units_per_EM;
}

FT_FaceRec_* TextFont::activate() const {
    const FT_Face face = _face->getFTFace();
    // 26.6 fixed point: 12.5 points becomes 800. A size that make accepts can still round to 0
    // here, such as 0.005 points (0.32), and that size returns null.
    const FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::lround(_pointSize * 64.0));
    if (size <= 0 || FT_Set_Char_Size(face, 0, size, kDotsPerInch, kDotsPerInch) != 0) {
        return nullptr;
    }
    return face;
}

}  // namespace host
