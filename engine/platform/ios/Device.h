#pragma once

#include "engine/io/ByteBuffer.h"
#include "engine/math/Size.h"
#include "engine/scene/FontDefinition.h"
#include "host/text/TextFont.h"

namespace engine {

/// The device's services to the engine: the accelerometer, and text rasterised in a font of the
/// application's or the system's.
class Device {
public:
    /// Where text sits in its bitmap: the low nibble horizontal (1 left, 2 right, 3 centre), the
    /// high nibble vertical (1 top, 2 bottom, 3 centre).
    enum class TextAlign {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);

    /// The text drawn into a new bitmap: width × height pixels of R, G, B, A bytes, alpha
    /// premultiplied, rows from the top. The bitmap is the text's measured size, or the
    /// definition's dimensions where they are larger, plus the stroke's padding on every side.
    /// The font is the definition's font name (its last path component without extension) from
    /// the application's fonts, else the system font. Empty (with a log line, the out-parameters
    /// untouched) for a null text, no font, a bitmap of no pixels or wider or taller than 65535.
    static ByteBuffer renderTextToBitmap(const char* text, const FontDefinition& textDefinition,
                                         TextAlign align, int& width, int& height,
                                         bool& hasPremultipliedAlpha);

    /// The size text takes in font, wrapped inside constraint's width (a side not above 0 leaves
    /// it unbounded), in whole points rounded up. A null text measures (0, 0).
    static Size measureText(const char* text, const host::TextFont& font, const Size& constraint);
};

}  // namespace engine
