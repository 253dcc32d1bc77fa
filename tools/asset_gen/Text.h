#pragma once

#include <string>
#include <vector>

namespace assetgen {

/// Coverage of set text, one value 0..1 a pixel, with the pen's start on the baseline at
/// (originX, originY) inside the mask.
struct TextMask {
    int width = 0;
    int height = 0;
    int originX = 0;
    int originY = 0;
    std::vector<float> coverage;
};

/// The game font, opened once from its file with FreeType.
class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// False with a reason when the file is missing or not a font.
    bool open(const std::string& path, std::string* error);
    bool hasChar(unsigned long code) const;

    /// Sets the text at a size in pixels; with a border width (pixels), only the text grown by
    /// that much all round (its outline). Unhinted, so the shapes scale exactly.
    TextMask render(const std::string& text, double pixelSize, double border = 0) const;

private:
    struct Impl;
    Impl* _impl;
};

}  // namespace assetgen
