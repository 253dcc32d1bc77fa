/*
 * Renders a line of text to a coverage mask with FreeType. Font owns a library and a face read
 * from a byte buffer it keeps, and open() must succeed before hasChar() or render() do anything.
 * render() lays glyphs along a 26.6 fixed-point pen with kerning and can stroke them into an
 * outline border. Each glyph is rasterised into a Piece, and the pieces are then merged into one
 * TextMask whose origin marks where the pen started on the baseline.
 */
#include "tools/asset_gen/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace assetgen {

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<unsigned char> bytes;  // FreeType reads the face from here while it is open
};

Font::Font() : _impl(new Impl) {}

// The face is released before the library that made it.
Font::~Font() {
    if (_impl->face) {
        FT_Done_Face(_impl->face);
    }
    if (_impl->library) {
        FT_Done_FreeType(_impl->library);
    }
    delete _impl;
}

bool Font::open(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    _impl->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (FT_Init_FreeType(&_impl->library) != 0) {
        *error = "FreeType does not start";
        return false;
    }
    if (FT_New_Memory_Face(_impl->library, _impl->bytes.data(), FT_Long(_impl->bytes.size()), 0,
                           &_impl->face) != 0) {
        // This keeps the destructor from freeing a face that was never made.
        _impl->face = nullptr;
        *error = path + " is not a font";
        return false;
    }
    return true;
}

bool Font::hasChar(unsigned long code) const {
    // Index 0 is FreeType's missing glyph.
    return _impl->face && FT_Get_Char_Index(_impl->face, code) != 0;
}

TextMask Font::render(const std::string& text, double pixelSize, double border) const {
    struct Piece {
        int left;
        int top;
        int width;
        int rows;
        std::vector<float> coverage;
    };
    TextMask mask;
    FT_Face face = _impl->face;
    // The size is given in 26.6 units at 72 dpi, so one point is one pixel; for example, 24.5
    // becomes 1568. Without a face or a size, the mask comes back empty.
    if (!face || FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixelSize * 64)), 72, 72) != 0) {
        return mask;
    }
    FT_Stroker stroker = nullptr;
    if (border > 0) {
        FT_Stroker_New(_impl->library, &stroker);
        // The border width is turned into 26.6 units, with round caps and joins.
        FT_Stroker_Set(stroker, FT_Fixed(std::lround(border * 64)), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    std::vector<Piece> pieces;
    FT_Pos pen = 0;  // 26.6
    FT_UInt previous = 0;
    // Each byte is looked up as its own character code.
    for (unsigned char ch : text) {
        const FT_UInt index = FT_Get_Char_Index(face, ch);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern) == 0) {
                pen += kern.x;
            }
        }
        previous = index;
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            continue;
        }
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) != 0) {
            continue;
        }
        if (stroker) {
            // Keeps only the outer border and replaces the glyph with it.
            FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
        }
        // Only the fractional pen position goes to the rasteriser; the whole pixels go into
        // `left`. For example, pen 650 gives 10 px plus 10/64.
        FT_Vector origin{pen & 63, 0};
        if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
            auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
            const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
            Piece piece{int(pen >> 6) + bitmapGlyph->left,
                        bitmapGlyph->top,
                        int(bitmap.width),
                        int(bitmap.rows),
                        {}};
            piece.coverage.resize(size_t(piece.width) * piece.rows);
            for (int y = 0; y < piece.rows; ++y) {
                for (int x = 0; x < piece.width; ++x) {
                    // Rows are read by `pitch`, which can be wider than the bitmap.
                    piece.coverage[size_t(y) * piece.width + x] =
                        bitmap.buffer[y * bitmap.pitch + x] / 255.0f;
                }
            }
            pieces.push_back(std::move(piece));
        }
        // The advance comes from the unstroked glyph, so a border does not widen the spacing.
        pen += face->glyph->advance.x;
        FT_Done_Glyph(glyph);
    }
    if (stroker) {
        FT_Stroker_Done(stroker);
    }
    if (pieces.empty()) {
        return mask;
    }
    // `top` counts up from the baseline, so its negative is the glyph's first row in y-down space.
    int x0 = pieces[0].left, x1 = x0, y0 = -pieces[0].top, y1 = y0;
    for (const Piece& p : pieces) {
        x0 = std::min(x0, p.left);
        x1 = std::max(x1, p.left + p.width);
        y0 = std::min(y0, -p.top);
        y1 = std::max(y1, -p.top + p.rows);
    }
    mask.width = x1 - x0;
    mask.height = y1 - y0;
    // The baseline start lands this far in from the mask's top-left.
    mask.originX = -x0;
    mask.originY = -y0;
    mask.coverage.assign(size_t(mask.width) * mask.height, 0.0f);
    for (const Piece& p : pieces) {
        for (int y = 0; y < p.rows; ++y) {
            for (int x = 0; x < p.width; ++x) {
                float& out = mask.coverage[size_t(y - p.top - y0) * mask.width + (x + p.left - x0)];
                // Where glyphs or borders overlap, their coverage is summed and capped at 1.
                out = std::min(1.0f, out + p.coverage[size_t(y) * p.width + x]);
            }
        }
    }
    return mask;
}

}  // namespace assetgen
