#pragma once

#include <string>

#include "host/Geometry.h"

namespace host {

/// Colour formats of a GL drawable, as the texts the drawable properties carry.
inline constexpr const char* kEAGLColorFormatRGB565 = "EAGLColorFormat565";
inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

/// What a GL drawable keeps between presents and the colour format of its pixels.
struct DrawableProperties {
    bool retainedBacking = false;
    std::string colorFormat = kEAGLColorFormatRGBA8;
};

/// The backing layer of a view: its bounds in points, the pixels per point, whether it is opaque,
/// and the properties of the GL drawable made from it.
class Layer {
public:
    const Rect& getBounds() const { return _bounds; }
    void setBounds(const Rect& bounds) { _bounds = bounds; }

    double getContentsScale() const { return _contentsScale; }
    void setContentsScale(double scale) { _contentsScale = scale; }

    bool isOpaque() const { return _opaque; }
    void setOpaque(bool opaque) { _opaque = opaque; }

    const DrawableProperties& getDrawableProperties() const { return _drawableProperties; }
    void setDrawableProperties(const DrawableProperties& properties) {
        _drawableProperties = properties;
    }

    /// The drawable's size in pixels: bounds size × contents scale, rounded.
    int getPixelWidth() const;
    int getPixelHeight() const;

private:
    Rect _bounds;
    double _contentsScale = 1.0;
    bool _opaque = false;
    DrawableProperties _drawableProperties;
};

}  // namespace host
