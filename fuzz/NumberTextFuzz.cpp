// Brace notation ("{x,y}", "{w,h}", "{{x,y},{w,h}}") and the number parsing of text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Value.h"
#include "engine/io/BraceNotation.h"
#include "engine/math/MathUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace engine;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    // The same text goes to every brace parser; their results are dropped, as only a crash or a
    // sanitizer report counts.
    splitBracedPair(text, pieces);
    pointFromString(text);
    sizeFromString(text);
    rectFromString(text);

    parseFloat8(text.c_str());
    parseClampedInt(text.c_str());
    // The text is also wrapped in a Value and converted to each number kind and to bool.
    const Value value(text);
    value.asInt();
    value.asFloat();
    value.asDouble();
    value.asBool();
    return 0;
}
