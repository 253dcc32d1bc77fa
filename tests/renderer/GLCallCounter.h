#pragma once

#include <string>

namespace engine {
namespace test {

/// Counts the GL state, uniform and draw calls a binary makes. The counted functions are defined
/// in GLCallCounter.cpp, which takes the place of the GL library's entry points in the binary it
/// is linked into and forwards every call to them; engine code calls GL plainly. Entry points
/// fetched by address (the vertex-array-object extension) are not counted.
class GLCallCounter {
public:
    /// Sets every count to 0.
    static void reset();
    /// Calls of the named GL function since the last reset; −1 for a function that is not counted.
    static long count(const std::string& function);
    /// Calls of every counted function since the last reset.
    static long total();
};

}  // namespace test
}  // namespace engine
