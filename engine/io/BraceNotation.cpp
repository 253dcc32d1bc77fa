/*
 * Parses "{a,b}" and "{{x,y},{w,h}}" text into points, sizes and rectangles. splitBracedPair takes
 * the first brace pair and splits its content at commas. The point and size parsers convert both
 * pieces to float, and rectFromString cuts its text into two braced pairs before reusing
 * splitBracedPair on each. Any text of the wrong shape yields the default-constructed value.
 */
#include "engine/io/BraceNotation.h"

#include "engine/math/MathUtils.h"

namespace engine {
namespace {

// The number is read with parseFloat8 and narrowed to float.
float parsePiece(const std::string& piece) {
    return static_cast<float>(parseFloat8(piece.c_str()));
}

}  // namespace

bool splitBracedPair(const std::string& text, std::vector<std::string>& pieces) {
    pieces.clear();
    const size_t left = text.find('{');
    const size_t right = text.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left) {
        return false;
    }
    const std::string content = text.substr(left + 1, right - left - 1);
    // A "{" inside the content means nesting, so a rectangle string such as "{{1,2},{3,4}}" is not
    // taken as a pair.
    if (content.empty() || content.find('{') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    // Each comma-separated piece is pushed, the last one too, since substr with npos takes the
    // rest; "1,2,3" gives three pieces and then fails the count check.
    for (;;) {
        const size_t comma = content.find(',', start);
        pieces.push_back(content.substr(start, comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        pieces.clear();
        return false;
    }
    return true;
}

Vec2 pointFromString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) {
        return Vec2();
    }
    return Vec2(parsePiece(pieces[0]), parsePiece(pieces[1]));
}

Size sizeFromString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) {
        return Size();
    }
    return Size(parsePiece(pieces[0]), parsePiece(pieces[1]));
}

Rect rectFromString(const std::string& text) {
    const size_t left = text.find('{');
    size_t right = text.find('}');
    // Moves right on to the third "}", which in "{{x,y},{w,h}}" is the outer closing brace; text
    // with fewer than three leaves it npos.
    for (int i = 1; i < 3 && right != std::string::npos; ++i) {
        right = text.find('}', right + 1);
    }
    if (left == std::string::npos || right == std::string::npos || right < left) {
        return Rect();
    }
    // "{x,y},{w,h}": the point ends at the first "}", the size starts after the next ",".
    const std::string content = text.substr(left + 1, right - left - 1);
    const size_t pointEnd = content.find('}');
    const size_t separator =
        pointEnd == std::string::npos ? std::string::npos : content.find(',', pointEnd);
    if (separator == std::string::npos) {
        return Rect();
    }
    std::vector<std::string> point;
    std::vector<std::string> size;
    // E.g. "{{1,2},{3,4}}" has the content "{1,2},{3,4}"; the separator is the comma at index 5,
    // giving "{1,2}" and "{3,4}".
    if (!splitBracedPair(content.substr(0, separator), point) ||
        !splitBracedPair(content.substr(separator + 1), size)) {
        return Rect();
    }
    return Rect(parsePiece(point[0]), parsePiece(point[1]), parsePiece(size[0]),
                parsePiece(size[1]));
}

}  // namespace engine
