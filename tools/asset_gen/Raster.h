#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace assetgen {

/// A colour with straight alpha, each channel 0 to 1.
struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
};

/// 0xRRGGBB with an alpha.
Color hex(uint32_t rgb, double alpha = 1.0);
Color mix(const Color& from, const Color& to, double t);
Color withAlpha(Color color, double alpha);

/// A rectangle in points: left, top, right, bottom (y grows downwards).
struct Box {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};

/// An area of the plane in points, y down: a bound and a membership test. Shapes are described
/// once, in points, and drawn at any scale.
struct Shape {
    Box box;
    std::function<bool(double, double)> inside;
};

using Point = std::pair<double, double>;

Shape circle(double cx, double cy, double r);
Shape ellipse(double cx, double cy, double rx, double ry);
Shape rect(double x, double y, double w, double h);
Shape roundRect(double x, double y, double w, double h, double r);
/// Non-zero winding.
Shape polygon(std::vector<Point> points);
/// A stroke with round caps.
Shape segment(double x0, double y0, double x1, double y1, double width);
/// The closed outline of a polygon as strokes of the width.
Shape outline(const std::vector<Point>& points, double width);
Shape ring(double cx, double cy, double radius, double width);
/// Part of a ring, from one angle to another clockwise on screen (degrees from +x, y down).
Shape arc(double cx, double cy, double radius, double width, double fromDegrees, double toDegrees);
Shape unite(Shape a, Shape b);
Shape unite(std::vector<Shape> shapes);
Shape subtract(Shape a, Shape b);
Shape intersect(Shape a, Shape b);
Shape moved(Shape shape, double dx, double dy);
/// Turned about (cx, cy), clockwise on screen.
Shape rotated(Shape shape, double cx, double cy, double degrees);
/// Scaled about (cx, cy).
Shape scaled(Shape shape, double cx, double cy, double sx, double sy);

/// The colour at a point (points, y down).
using Paint = std::function<Color(double, double)>;
Paint solid(Color color);
Paint linear(double x0, double y0, Color c0, double x1, double y1, Color c1);
Paint radial(double cx, double cy, double radius, Color inner, Color outer);

/// An RGBA picture in pixels, drawn in points at a scale (pixels per point). Shapes are
/// antialiased by 4 x 4 samples a pixel; colours blend source-over.
class Canvas {
public:
    Canvas(int width, int height, double scale);

    int width() const { return _width; }
    int height() const { return _height; }
    double scale() const { return _scale; }

    void fill(const Shape& shape, const Paint& paint);
    void fill(const Shape& shape, Color color) { fill(shape, solid(color)); }
    /// Paints a coverage mask (one value 0..1 a pixel) whose top-left pixel lands at (left, top).
    void fillMask(const std::vector<float>& coverage, int maskWidth, int maskHeight, int left,
                  int top, const Paint& paint);
    /// Draws another canvas source-over with its top-left pixel at (left, top), shrunk or
    /// grown by the factor (area-averaged when shrinking).
    void draw(const Canvas& other, double left, double top, double factor = 1.0);

    /// Pixel coverage of a point-space shape, for building masks.
    double alphaAt(int x, int y) const;
    /// 8-bit RGBA with straight alpha, top row first.
    std::vector<unsigned char> rgba() const;

private:
    void blend(size_t index, float r, float g, float b, float a);

    int _width;
    int _height;
    double _scale;
    std::vector<float> _pixels;  // premultiplied RGBA
};

/// A PNG of 8-bit RGBA rows: only the header, data and end chunks, fixed filters and zlib
/// level, so that the same pixels always give the same bytes.
std::vector<unsigned char> encodePng(int width, int height, const std::vector<unsigned char>& rgba);

}  // namespace assetgen
