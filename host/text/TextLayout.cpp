/*
 * Sets UTF-8 text in lines by decoding it to code points, splitting the code points at line feeds
 * into paragraphs, shaping each paragraph into glyphs with advances and kerning in points, and
 * then breaking each paragraph into lines with pen positions. make activates the font first,
 * because shape loads glyphs from the shared face at whatever size is set last. Empty text gives
 * no lines.
 */
#include "host/text/TextLayout.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace host {

namespace {

/// The code points of UTF-8 text; a byte that does not start a well-formed sequence (overlong,
/// surrogate, beyond U+10FFFF, cut short) is skipped on its own.
std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> codePoints;
    // A code point never takes fewer than one byte, so this is the largest count.
    codePoints.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        char32_t codePoint = 0;
        // The smallest value a sequence of this length may encode. C0 80 decodes to 0, which is
        // below 0x80, so the sequence is rejected as overlong.
        char32_t minimum = 0;
        if (lead < 0x80) {
            codePoints.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
            minimum = 0x10000;
        } else {
            ++i;
            continue;
        }
        // A sequence cut short skips only its lead byte. The bytes after it are read again as
        // leads, and a stray continuation byte falls to the last branch.
        bool wellFormed = i + length <= size;
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const unsigned char next = bytes[i + k];
            wellFormed = (next & 0xC0) == 0x80;
            // E2 82 AC gives 0x02, then 0x82, then 0x20AC.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // F4 90 80 80 decodes to 0x110000 and is rejected here. Lead bytes F5 to F7 are also
        // rejected here.
        if (!wellFormed || codePoint < minimum || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            ++i;
            continue;
        }
        codePoints.push_back(codePoint);
        i += length;
    }
    return codePoints;
}

struct Shaped {
    bool isSpace;
    unsigned glyphIndex;
    /// Kerning with the character before it in the paragraph, then its advance; in points.
    double kerning;
    double advance;
};

/// The glyphs of one paragraph with their advances and kerning.
std::vector<Shaped> shape(FT_Face face, const std::vector<char32_t>& codePoints, std::size_t begin,
                          std::size_t end) {
    std::vector<Shaped> shaped;
    shaped.reserve(end - begin);
    const bool hasKerning = FT_HAS_KERNING(face);
    // Index 0 means there is no kerning for the first glyph or after a glyph the face lacks.
    // Skipped control characters leave previous as it was.
    unsigned previous = 0;
    for (std::size_t i = begin; i < end; ++i) {
        char32_t codePoint = codePoints[i];
        if (codePoint == '\t') {
            codePoint = ' ';
        } else if (codePoint < 0x20 || codePoint == 0x7F) {
            continue;
        }
        // A character the face lacks gets glyph index 0 and still takes that glyph's advance.
        Shaped glyph{codePoint == ' ', FT_Get_Char_Index(face, codePoint), 0.0, 0.0};
        // Unhinted, so the advances are the true fractional ones and measuring matches drawing.
        if (FT_Load_Glyph(face, glyph.glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            // linearHoriAdvance is 16.16 fixed point in pixels, which are points at 72 dpi. If the
            // load fails, the advance stays 0.
            glyph.advance = face->glyph->linearHoriAdvance / 65536.0;
        }
        FT_Vector kerning{0, 0};
        if (hasKerning && previous != 0 && glyph.glyphIndex != 0 &&
            FT_Get_Kerning(face, previous, glyph.glyphIndex, FT_KERNING_UNFITTED, &kerning) == 0) {
            // kerning.x is 26.6 fixed point; the unfitted mode gives the scaled value without
            // rounding.
            glyph.kerning = kerning.x / 64.0;
        }
        previous = glyph.glyphIndex;
        shaped.push_back(glyph);
    }
    return shaped;
}

/// Pen positions of glyphs [begin, end) as one line, and its width without trailing spaces.
TextLayout::Line makeLine(const std::vector<Shaped>& glyphs, std::size_t begin, std::size_t end) {
    TextLayout::Line line;
    double pen = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        // The first glyph's kerning pairs it with the character that ended the previous line, so
        // it is dropped.
        if (i != begin) {
            pen += glyphs[i].kerning;
        }
        line.glyphs.push_back(TextLayout::Glyph{glyphs[i].glyphIndex, pen});
        pen += glyphs[i].advance;
        if (!glyphs[i].isSpace) {
            // Only characters other than spaces move the width, so trailing spaces don't count.
            // For "ab  " the width is the pen after b.
            line.width = pen;
        }
    }
    return line;
}

/// Breaks one paragraph's glyphs into lines no wider than maxWidth where it can.
void breakParagraph(const std::vector<Shaped>& glyphs, double maxWidth,
                    std::vector<TextLayout::Line>* lines) {
    if (glyphs.empty()) {
        // An empty paragraph still gives a line, so a blank line takes its height.
        lines->push_back(TextLayout::Line{});
        return;
    }
    std::size_t start = 0;
    while (start < glyphs.size()) {
        double pen = 0.0;
        // Where the line may end after a space run, and where the next line would then start.
        std::size_t wordBreakEnd = 0;
        std::size_t wordBreakNext = 0;
        std::size_t i = start;
        std::size_t end = glyphs.size();
        std::size_t next = glyphs.size();
        // Spaces before the line's first word offer no break, so leading spaces stay with that
        // word.
        bool seenWord = false;
        while (i < glyphs.size()) {
            const Shaped& glyph = glyphs[i];
            const double kerning = i == start ? 0.0 : glyph.kerning;
            if (glyph.isSpace) {
                if (seenWord && (i == start || !glyphs[i - 1].isSpace)) {
                    wordBreakEnd = i;
                }
                pen += kerning + glyph.advance;
                ++i;
                if (seenWord && (i == glyphs.size() || !glyphs[i].isSpace)) {
                    wordBreakNext = i;
                }
                continue;
            }
            // The i > start test keeps at least one glyph on each line. Spaces never reach this
            // test, so they never force a break.
            if (i > start && pen + kerning + glyph.advance > maxWidth) {
                // For "ab cd", where d does not fit: wordBreakEnd is 2 and wordBreakNext is 3, so
                // the line is "ab" and the next line starts at c.
                if (wordBreakNext > start) {
                    end = wordBreakEnd;
                    next = wordBreakNext;
                } else {
                    end = i;
                    next = i;
                }
                break;
            }
            seenWord = true;
            pen += kerning + glyph.advance;
            ++i;
        }
        // When the paragraph runs out, end and next are the glyph count, which ends the loop.
        lines->push_back(makeLine(glyphs, start, end));
        start = next;
    }
}

}  // namespace

TextLayout TextLayout::make(const std::string& text, const TextFont& font, double maxWidth) {
    TextLayout layout;
    const FT_Face face = font.activate();
    if (!face) {
        return layout;
    }
    // NaN fails the test and also gives no wrap.
    const double width = maxWidth > 0.0 ? maxWidth : HUGE_VAL;
    const std::vector<char32_t> codePoints = decodeUtf8(text);
    std::size_t begin = 0;
    while (begin < codePoints.size()) {
        const std::size_t end = static_cast<std::size_t>(
            std::find(codePoints.begin() + begin, codePoints.end(), U'\n') - codePoints.begin());
        breakParagraph(shape(face, codePoints, begin, end), width, &layout._lines);
        // With no line feed, end is the code-point count, so begin goes past it. A final line feed
        // leaves begin equal to the count, so no empty line follows.
        begin = end + 1;
    }
    double widest = 0.0;
    for (const Line& line : layout._lines) {
        widest = std::max(widest, line.width);
    }
    // Empty lines count toward the height: three lines with a line height of 14 give 42.
    layout._size = Size{widest, layout._lines.size() * font.getLineHeight()};
    return layout;
}

}  // namespace host
