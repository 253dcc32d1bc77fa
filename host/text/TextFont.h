#pragma once

#include <memory>
#include <optional>

#include "host/text/TextFace.h"

namespace host {

/// A face at a size in points; at 72 dots per inch a point is a pixel. The line metrics are the
/// face's own, in font units scaled to the size: the ascender (baseline to the top of a line),
/// the descender (baseline to the bottom, negative) and the line height (the face's height, that
/// is ascender to descender plus the line gap).
class TextFont {
public:
    /// Null when the face is null or the size is not a finite number above 0.
    static std::optional<TextFont> make(std::shared_ptr<TextFace> face, double pointSize);

    const TextFace& getFace() const { return *_face; }
    double getPointSize() const { return _pointSize; }
    double getAscender() const;
    double getDescender() const;
    double getLineHeight() const;

    /// Sets the shared face to this font's size and hands it over; null when FreeType refuses
    /// the size (the caller then draws nothing).
    FT_FaceRec_* activate() const;

private:
    TextFont(std::shared_ptr<TextFace> face, double pointSize);

    std::shared_ptr<TextFace> _face;
    double _pointSize;
};

}  // namespace host
