/*
 * Draws laid-out text straight into a caller's RGBA buffer with FreeType. drawText lays the text
 * out and activates the font's face. For each glyph it loads the unhinted outline, strokes it
 * first in Stroke mode, and hands it to renderOutline. renderOutline shifts the outline by the
 * pen's fraction of a pixel and rasterises it in direct mode. FreeType then calls blendSpans for
 * each run of coverage, and blendSpans composites the premultiplied colour over the pixels
 * described by a SpanTarget.
 */
#include "host/text/TextContext.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>

#include "host/app/PlatformLog.h"
#include "host/text/TextLayout.h"

namespace host {

namespace {

/// Glyphs reach the rasteriser in coordinates local to their pixel; spans carry 16-bit
/// positions, so a glyph this far from its origin is not drawn.
constexpr FT_Pos kMaxGlyphExtent = 30000;

// Passed by value to renderOutline, which fills in the origin for its glyph; blendSpans reads it
// through the raster's user pointer.
struct SpanTarget {
    unsigned char* data;
    int width;
    int height;
    std::size_t bytesPerRow;
    /// The pixel of the glyph's local origin: column originX, and local scanline y lies in row
    /// originRow - 1 - y.
    long originX;
    long originRow;
    /// The colour premultiplied, from 0 to 1.
    double r;
    double g;
    double b;
    double a;
};

// Clamps, then rounds to the nearest byte: 0.5 gives lround(127.5) = 128.
unsigned char toByte(double value) {
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

void blendSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto& target = *static_cast<const SpanTarget*>(user);
    // Scanlines count upward from the glyph's baseline, rows downward: with originRow 20, scanline
    // 0 lands in row 19 and scanline -3, below the baseline, in row 22.
    const long row = target.originRow - 1 - y;
    if (row < 0 || row >= target.height) {
        return;
    }
    unsigned char* rowBytes = target.data + static_cast<std::size_t>(row) * target.bytesPerRow;
    for (int s = 0; s < count; ++s) {
        const double coverage = spans[s].coverage / 255.0;
        // Source-over with a premultiplied colour: with alpha 1 and coverage 0.5, each component
        // becomes half the colour plus half of what was there.
        const double keep = 1.0 - target.a * coverage;
        // Columns are cut to 0 through width - 1, so spans reaching past either edge touch only
        // the pixels inside.
        const long first = std::max(0L, target.originX + spans[s].x);
        const long last = std::min<long>(target.width, target.originX + spans[s].x + spans[s].len);
        for (long column = first; column < last; ++column) {
            unsigned char* pixel = rowBytes + column * 4;
            pixel[0] = toByte(target.r * coverage + pixel[0] / 255.0 * keep);
            pixel[1] = toByte(target.g * coverage + pixel[1] / 255.0 * keep);
            pixel[2] = toByte(target.b * coverage + pixel[2] / 255.0 * keep);
            pixel[3] = toByte(target.a * coverage + pixel[3] / 255.0 * keep);
        }
    }
}

/// Fills outline, whose origin lies at (penX, baseline) in pixels from the top left.
void renderOutline(FT_Library library, FT_Outline* outline, double penX, double baseline,
                   SpanTarget target) {
    if (outline->n_points == 0 || !std::isfinite(penX) || !std::isfinite(baseline)) {
        return;
    }
    // Splits the pen into a whole pixel and a fraction: penX 10.25 gives column 10 and a shift of
    // 0.25 * 64 = 16 units of 1/64 pixel.
    const double column = std::floor(penX);
    const double row = std::floor(baseline);
    if (std::fabs(column) > 1.0e7 || std::fabs(row) > 1.0e7) {
        return;
    }
    // The fractions move the outline inside its pixel, so glyphs sit where the layout put them.
    FT_Outline_Translate(outline, std::lround((penX - column) * 64.0),
                         -std::lround((baseline - row) * 64.0));
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    // The box is in 1/64 pixel, hence the factor 64 on the pixel bound.
    if (box.xMin < -kMaxGlyphExtent * 64 || box.xMax > kMaxGlyphExtent * 64 ||
        box.yMin < -kMaxGlyphExtent * 64 || box.yMax > kMaxGlyphExtent * 64) {
        return;
    }
    target.originX = static_cast<long>(column);
    target.originRow = static_cast<long>(row);
    FT_Raster_Params params{};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = blendSpans;
    params.user = &target;
    // The clip box is the buffer in the glyph's local pixels: with originRow 20 and height 30,
    // scanlines -10 through 19 map to rows 29 through 0.
    params.clip_box.xMin = -target.originX;
    params.clip_box.xMax = target.width - target.originX;
    params.clip_box.yMin = target.originRow - target.height;
    params.clip_box.yMax = target.originRow;
    FT_Outline_Render(library, outline, &params);
}

}  // namespace

TextContext::TextContext(unsigned char* data, int width, int height, std::size_t bytesPerRow)
    : _data(data), _width(width), _height(height), _bytesPerRow(bytesPerRow) {}

namespace {
std::size_t s_createdCount = 0;
}  // namespace

std::unique_ptr<TextContext> TextContext::create(unsigned char* data, int width, int height,
                                                 std::size_t bytesPerRow) {
    // Dividing bytesPerRow by 4 tests that width pixels of 4 bytes fit in a row without the
    // product overflowing.
    if (!data || width <= 0 || height <= 0 || bytesPerRow / 4 < static_cast<std::size_t>(width)) {
        platformLog("no text context for %dx%d pixels, %zu bytes a row", width, height,
                    bytesPerRow);
        return nullptr;
    }
    // Only contexts that pass the checks are counted.
    ++s_createdCount;
    return std::unique_ptr<TextContext>(new TextContext(data, width, height, bytesPerRow));
}

std::size_t TextContext::getCreatedCount() {
    return s_createdCount;
}

void TextContext::drawText(const std::string& text, const TextFont& font, const Rect& rect,
                           TextAlignment alignment) {
    const TextLayout layout = TextLayout::make(text, font, rect.size.width);
    const FT_Face face = font.activate();
    if (!face || layout.getLines().empty()) {
        return;
    }
    FT_Library library = face->glyph->library;
    const TextColor& color = _mode == TextDrawingMode::Fill ? _fillColor : _strokeColor;
    // The colour is premultiplied here: red at alpha 0.5 gives r 0.5, a 0.5.
    const double alpha = std::clamp(color.a, 0.0, 1.0);
    SpanTarget target{_data,
                      _width,
                      _height,
                      _bytesPerRow,
                      0,
                      0,
                      std::clamp(color.r, 0.0, 1.0) * alpha,
                      std::clamp(color.g, 0.0, 1.0) * alpha,
                      std::clamp(color.b, 0.0, 1.0) * alpha,
                      alpha};

    FT_Stroker stroker = nullptr;
    if (_mode == TextDrawingMode::Stroke) {
        // A width that is not finite or not above 0 draws nothing in Stroke mode.
        if (!std::isfinite(_lineWidth) || _lineWidth <= 0.0 ||
            FT_Stroker_New(library, &stroker) != 0) {
            return;
        }
        // The stroker's radius is half the width in 1/64 pixel: width 2 gives 64.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(_lineWidth / 2.0 * 64.0)),
                       FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }

    const double lineHeight = font.getLineHeight();
    const double ascender = font.getAscender();
    double lineTop = rect.origin.y;
    for (const TextLayout::Line& line : layout.getLines()) {
        double start = rect.origin.x;
        // A line wider than rect gets a negative offset and reaches left of rect; Left keeps
        // rect's x.
        if (alignment == TextAlignment::Right) {
            start += rect.size.width - line.width;
        } else if (alignment == TextAlignment::Center) {
            start += (rect.size.width - line.width) / 2.0;
        }
        // Each line's baseline is its top plus the ascender; lines are lineHeight apart.
        const double baseline = lineTop + ascender;
        for (const TextLayout::Glyph& glyph : line.glyphs) {
            // FT_LOAD_NO_BITMAP asks for outlines; glyphs that still have none are skipped.
            if (FT_Load_Glyph(face, glyph.glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
                    0 ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
                continue;
            }
            if (!stroker) {
                // Translating the slot's outline in place does no harm, since the next glyph
                // reloads the slot.
                renderOutline(library, &face->glyph->outline, start + glyph.x, baseline, target);
                continue;
            }
            // A copy of the slot's glyph, which FT_Glyph_Stroke replaces with its stroke
            // (destroying the copy); whichever glyph stroked holds afterwards is released below.
            FT_Glyph stroked = nullptr;
            if (FT_Get_Glyph(face->glyph, &stroked) != 0) {
                continue;
            }
            if (FT_Glyph_Stroke(&stroked, stroker, 1) == 0 &&
                stroked->format == FT_GLYPH_FORMAT_OUTLINE) {
                renderOutline(library, &reinterpret_cast<FT_OutlineGlyph>(stroked)->outline,
                              start + glyph.x, baseline, target);
            }
            FT_Done_Glyph(stroked);
        }
        lineTop += lineHeight;
    }
    if (stroker) {
        FT_Stroker_Done(stroker);
    }
}

}  // namespace host
