/*
 * Draws a single row of glyphs into a canvas and encodes it as a PNG, then formats those PNG bytes
 * as a C++ source array. Cell n holds the character kFirstChar + n; characters past '~', or
 * missing from the font, leave their cell transparent. Each glyph is drawn twice at one shared
 * size: first its edge mask in translucent dark grey, then the plain ink in white on top. Both are
 * aligned on a common baseline row.
 */
#include "tools/asset_gen/FpsDigits.h"

#include <cstdio>

#include "tools/asset_gen/Raster.h"
#include "tools/asset_gen/Text.h"

namespace assetgen {

namespace {

// 999 / 12 gives 83 whole cells, the last one ending at column 996, so the final 3 columns stay
// empty.
constexpr int kWidth = 999;
constexpr int kHeight = 54;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;
constexpr int kFirstChar = '.';
// With the baseline at row 24 in a 32-row cell, a glyph may rise up to 24 rows above the baseline
// and drop up to 8 below it.
constexpr int kBaseline = 24;
constexpr double kPixelSize = 20.0;
constexpr double kEdge = 1.0;

}  // namespace

std::vector<unsigned char> fpsDigitsPng(const Font& font) {
    Canvas canvas(kWidth, kHeight, 1.0);
    const int cells = kWidth / kCellWidth;
    for (int cell = 0; cell < cells; ++cell) {
        const int code = kFirstChar + cell;
        // Cells 81 and 82 would hold codes 127 and 128, which are past '~', so those cells stay
        // empty.
        if (code > '~' || !font.hasChar(static_cast<unsigned long>(code))) {
            continue;
        }
        const std::string text(1, static_cast<char>(code));
        // Wide letters are set smaller, so that every glyph with its edge stays in its cell.
        double size = kPixelSize;
        TextMask edge = font.render(text, size, kEdge);
        // Shrinks the size one point at a time while the edge mask is wider than the cell, rises
        // above row 0, or drops below row 32. The loop stops at size 6 even if the glyph still
        // does not fit, so it takes at most 14 steps from 20.
        while (size > 6 && (edge.width > kCellWidth || edge.originY > kBaseline ||
                            edge.height - edge.originY > kCellHeight - kBaseline)) {
            size -= 1;
            edge = font.render(text, size, kEdge);
        }
        // The ink is rendered at the final size so it matches the edge mask that was fitted.
        const TextMask ink = font.render(text, size);
        const int cellLeft = cell * kCellWidth;
        // Centres the edge mask in its cell: a 10-pixel mask in the cell starting at 120 goes at
        // 121.
        const int edgeLeft = cellLeft + (kCellWidth - edge.width) / 2;
        canvas.fillMask(edge.coverage, edge.width, edge.height, edgeLeft, kBaseline - edge.originY,
                        solid(hex(0x101010, 0.85)));
        // Offsetting by the difference of the two origins puts both masks' origins on the same
        // point, so the edge surrounds the ink evenly.
        canvas.fillMask(ink.coverage, ink.width, ink.height, edgeLeft + edge.originX - ink.originX,
                        kBaseline - ink.originY, solid(hex(0xFFFFFF)));
    }
    return encodePng(canvas.width(), canvas.height(), canvas.rgba());
}

std::string fpsDigitsSource(const std::vector<unsigned char>& png) {
    std::string out =
        "// The statistics digit image (a PNG), made by tools/asset_gen --fps-digits; do not "
        "edit.\n"
        "#include \"engine/core/FpsDigitsImage.h\"\n\n"
        "namespace engine {\n\n"
        "// clang-format off\n"
        "const unsigned char fpsDigitsImage[] = {\n";
    char hexByte[8];
    for (size_t i = 0; i < png.size(); ++i) {
        if (i % 16 == 0) {
            out += "   ";
        }
        // Each byte becomes " 0xNN," after a three-space indent at the start of each row of 16.
        std::snprintf(hexByte, sizeof hexByte, " 0x%02X,", png[i]);
        out += hexByte;
        // A newline follows every 16th byte and also the last byte, so a short final row still
        // ends its line.
        if (i % 16 == 15 || i + 1 == png.size()) {
            out += "\n";
        }
    }
    out +=
        "};\n"
        "// clang-format on\n\n"
        "std::size_t fpsDigitsImageSize() {\n"
        "    return sizeof(fpsDigitsImage);\n"
        "}\n\n"
        "}  // namespace engine\n";
    return out;
}

}  // namespace assetgen
