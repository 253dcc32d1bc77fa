#pragma once

#include <string>
#include <vector>

#include "host/Geometry.h"
#include "host/text/TextFont.h"

namespace host {

/// UTF-8 text set in lines with a font inside a width. Lines break at each line feed and, where a
/// line would be wider than the width, after the last space that still fits (the spaces at the
/// break are dropped), or, for a word wider than the width, after its last character that fits.
/// A line holds at least one character. A final line feed starts no new line. Invalid UTF-8
/// bytes and control characters other than the line feed are skipped; a tab counts as a space.
class TextLayout {
public:
    struct Glyph {
        unsigned glyphIndex;
        /// Pen position of the glyph's origin from the line's start, in points.
        double x;
    };

    struct Line {
        std::vector<Glyph> glyphs;
        /// The advance up to the end of the line's last character other than a space.
        double width = 0.0;
    };

    /// The layout of text with font; maxWidth of 0 or less, or not a number, does not wrap.
    static TextLayout make(const std::string& text, const TextFont& font, double maxWidth);

    const std::vector<Line>& getLines() const { return _lines; }
    /// The widest line by the number of lines times the font's line height.
    Size getSize() const { return _size; }

private:
    std::vector<Line> _lines;
    Size _size;
};

}  // namespace host
