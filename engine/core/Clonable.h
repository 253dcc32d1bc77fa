#pragma once

namespace engine {

/// Mixed into engine objects that can make an independent copy of themselves.
class Clonable {
public:
    /// A new copy; reference-counted objects hand it out autoreleased.
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

}  // namespace engine
