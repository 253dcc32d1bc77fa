#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "host/Geometry.h"
#include "host/text/TextFont.h"

namespace host {

enum class TextAlignment {
    Left,
    Center,
    Right,
};

enum class TextDrawingMode {
    /// The glyphs filled with the fill colour.
    Fill,
    /// The glyphs' outlines traced with the stroke colour, the line width across, centred on the
    /// outline, with round caps and joins.
    Stroke,
};

/// A colour with components from 0 to 1, alpha not premultiplied.
struct TextColor {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
};

/// Draws text into pixels the caller owns: 4 bytes a pixel, red, green, blue and alpha, the
/// colour premultiplied by alpha, rows from the top. Coordinates are pixels from the top left.
/// Glyphs are placed at their exact fractional positions, unhinted, and blended over what the
/// pixels hold; nothing outside the pixels is touched.
class TextContext {
public:
    /// Null (with a log line) when width or height is not above 0, data is null, or a row does
    /// not fit in bytesPerRow.
    static std::unique_ptr<TextContext> create(unsigned char* data, int width, int height,
                                               std::size_t bytesPerRow);

    /// How many contexts were made since the process started: one for each text rasterised.
    static std::size_t getCreatedCount();

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }

    void setTextDrawingMode(TextDrawingMode mode) { _mode = mode; }
    void setFillColor(const TextColor& color) { _fillColor = color; }
    void setStrokeColor(const TextColor& color) { _strokeColor = color; }
    void setLineWidth(double width) { _lineWidth = width; }

    /// Lays text out with font inside the width of rect (TextLayout) and draws it in the current
    /// mode: the first line's top at the top of rect, each line aligned inside rect.
    void drawText(const std::string& text, const TextFont& font, const Rect& rect,
                  TextAlignment alignment);

private:
    TextContext(unsigned char* data, int width, int height, std::size_t bytesPerRow);

    unsigned char* _data;
    int _width;
    int _height;
    std::size_t _bytesPerRow;
    TextDrawingMode _mode = TextDrawingMode::Fill;
    TextColor _fillColor;
    TextColor _strokeColor;
    double _lineWidth = 1.0;
};

}  // namespace host
