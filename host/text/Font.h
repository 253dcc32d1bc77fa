#pragma once

namespace host {

/// The platform's system fonts.
class Font {
public:
    /// The point size of the small system font.
    static double smallSystemFontSize() { return 12.0; }
};

}  // namespace host
