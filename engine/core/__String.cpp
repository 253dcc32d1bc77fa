/*
 * Creates reference-counted text objects, each returned autoreleased after a nothrow allocation,
 * and compares and clones them by their text.
 */
#include "engine/core/__String.h"

#include <new>

#include "engine/core/DataVisitor.h"
#include "engine/io/StringUtils.h"

namespace engine {

__String* __String::create(const std::string& text) {
    auto* result = new (std::nothrow) __String(text);
    // A failed nothrow allocation returns null before autorelease is ever called.
    if (result == nullptr) {
        return nullptr;
    }
    result->autorelease();
    return result;
}

__String* __String::createWithFormat(const char* format, ...) {
    auto* result = new (std::nothrow) __String(std::string());
    if (result == nullptr) {
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    const bool formatted = result->initWithFormatAndValist(format, args);
    va_end(args);
    // The object and whether formatting succeeded both go to autoreleasedOrNull, which decides
    // what the caller receives.
    return autoreleasedOrNull(result, formatted);
}

__String::~__String() {
    _string.clear();
}

bool __String::isEqual(const Ref* object) const {
    // dynamic_cast yields null both for a null object and for a Ref of another class, so either
    // one compares unequal.
    const auto* other = dynamic_cast<const __String*>(object);
    return other != nullptr && other->_string == _string;
}

void __String::acceptVisitor(DataVisitor& visitor) const {
    visitor.visit(this);
}

__String* __String::clone() const {
    return __String::create(_string);
}

bool __String::initWithFormatAndValist(const char* format, va_list args) {
    return formatStringV(_string, format, args);
}

}  // namespace engine
