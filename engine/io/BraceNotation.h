#pragma once

#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace engine {

/// Splits "{a,b}" into its two pieces. False, with `pieces` emptied, unless the text between the
/// first "{" and the first "}" holds no brace and exactly two non-empty comma-separated pieces.
bool splitBracedPair(const std::string& text, std::vector<std::string>& pieces);

/// "{x,y}"; (0, 0) when the text is not a braced pair.
Vec2 pointFromString(const std::string& text);

/// "{w,h}"; the zero size when the text is not a braced pair.
Size sizeFromString(const std::string& text);

/// "{{x,y},{w,h}}"; the zero rectangle when the text does not have that shape.
Rect rectFromString(const std::string& text);

}  // namespace engine
