#pragma once

#include <cstdarg>
#include <string>

#include "engine/core/Clonable.h"
#include "engine/core/Ref.h"

namespace engine {

class DataVisitor;

/// A reference-counted text, for code that keeps strings among other engine objects.
class __String : public Ref, public Clonable {
public:
    /// A new autoreleased string object holding a copy of `text`.
    static __String* create(const std::string& text);

    /// A new autoreleased string object with the printf-style formatted text (cut at 102399
    /// characters); null when the formatting buffer cannot be allocated.
    static __String* createWithFormat(const char* format, ...)
        __attribute__((format(printf, 1, 2)));

    ~__String() override;

    /// Same text, byte for byte; false for null and for objects that are not string objects.
    virtual bool isEqual(const Ref* object) const;
    virtual void acceptVisitor(DataVisitor& visitor) const;
    /// A new autoreleased string object with the same text.
    __String* clone() const override;

    /// Replaces the text with the formatted one; false, with the text unchanged, when the
    /// formatting buffer cannot be allocated.
    bool initWithFormatAndValist(const char* format, va_list args)
        __attribute__((format(printf, 2, 0)));

    const char* getCString() const { return _string.c_str(); }

private:
    explicit __String(const std::string& text) : _string(text) {}

    std::string _string;
};

}  // namespace engine
