#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Size.h"
#include "engine/math/Types.h"

namespace engine {

enum class TextHAlignment {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum class TextVAlignment {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

/// A request for text in a system font (or a font the application ships), rasterised whole by the
/// platform into one texture.
struct FontDefinition {
    std::string fontName;
    int fontSize = 0;
    TextHAlignment alignment = TextHAlignment::CENTER;
    TextVAlignment vertAlignment = TextVAlignment::TOP;
    /// The box the text is set in; a side of 0 fits the text.
    Size dimensions;
    Color3B fontFillColor = Color3B::WHITE;
    uint8_t fontAlpha = 255;
    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0.0f;
    /// From 0 to 1.
    float shadowOpacity = 0.0f;
    bool strokeEnabled = false;
    Color3B strokeColor = Color3B::BLACK;
    uint8_t strokeAlpha = 255;
    float strokeSize = 0.0f;
};

}  // namespace engine
