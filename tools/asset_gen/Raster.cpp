/*
 * Vector drawing onto a floating-point canvas. A shape is a bounding box in points plus an inside
 * test, and shapes are combined by wrapping their closures; a paint maps a point to a colour.
 * Canvas::fill supersamples each pixel of the shape's scaled box on a 4 × 4 grid and blends the
 * paint weighted by the covered fraction. fillMask does the same from a coverage mask, and draw
 * box-filters another canvas into this one. Pixels are stored as premultiplied floats; rgba()
 * converts them to straight 8-bit bytes, which encodePng writes into an in-memory PNG.
 */
#include "tools/asset_gen/Raster.h"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Four samples per side gives 16 per pixel, so coverage moves in steps of 1/16.
constexpr int kSamples = 4;  // per pixel side

double clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Reads points[0] first, so at least one point is required.
Box boundOf(const std::vector<Point>& points, double pad) {
    Box box{points[0].first, points[0].second, points[0].first, points[0].second};
    for (const Point& p : points) {
        box.x0 = std::min(box.x0, p.first);
        box.y0 = std::min(box.y0, p.second);
        box.x1 = std::max(box.x1, p.first);
        box.y1 = std::max(box.y1, p.second);
    }
    box.x0 -= pad;
    box.y0 -= pad;
    box.x1 += pad;
    box.y1 += pad;
    return box;
}

// Projects the point onto the segment and clamps t to [0, 1], so past either end the distance is
// to the nearer endpoint. Point (5, 3) against (0, 0)–(4, 0) gives t = 1.25, clamped to 1,
// distance √10. A zero-length segment measures to (x0, y0).
double distanceToSegment(double px, double py, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
    t = clamp01(t);
    const double ex = px - (x0 + t * dx);
    const double ey = py - (y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

// 0xFF8000 gives r 1, g 128/255 ≈ 0.502, b 0.
Color hex(uint32_t rgb, double alpha) {
    return Color{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                 alpha};
}

// Clamping t means gradients hold their end colours beyond the range instead of extrapolating.
Color mix(const Color& from, const Color& to, double t) {
    t = clamp01(t);
    return Color{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                 from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

Color withAlpha(Color color, double alpha) {
    color.a = alpha;
    return color;
}

Shape circle(double cx, double cy, double r) {
    return ellipse(cx, cy, r, r);
}

Shape ellipse(double cx, double cy, double rx, double ry) {
    return Shape{Box{cx - rx, cy - ry, cx + rx, cy + ry}, [=](double x, double y) {
                     const double u = (x - cx) / rx;
                     const double v = (y - cy) / ry;
                     return u * u + v * v <= 1.0;
                 }};
}

Shape rect(double x, double y, double w, double h) {
    return Shape{Box{x, y, x + w, y + h}, [=](double px, double py) {
                     // The test is half-open, so the left and top edges are inside and the right
                     // and bottom edges are not, and touching rects do not overlap.
                     return px >= x && px < x + w && py >= y && py < y + h;
                 }};
}

Shape roundRect(double x, double y, double w, double h, double r) {
    // The radius is capped at half the shorter side: w 40, h 10, r 8 gives r 5.
    r = std::min(r, std::min(w, h) / 2);
    return Shape{Box{x, y, x + w, y + h}, [=](double px, double py) {
                     if (px < x || px >= x + w || py < y || py >= y + h) {
                         return false;
                     }
                     // Clamping to the rectangle inset by r gives the nearest corner-circle
                     // centre; away from the corners the point clamps to itself and the distance
                     // is 0.
                     const double cx = std::clamp(px, x + r, x + w - r);
                     const double cy = std::clamp(py, y + r, y + h - r);
                     const double dx = px - cx;
                     const double dy = py - cy;
                     return dx * dx + dy * dy <= r * r;
                 }};
}

Shape polygon(std::vector<Point> points) {
    const Box box = boundOf(points, 0);
    return Shape{box, [points = std::move(points)](double x, double y) {
                     // Nonzero winding rule: edges crossing the point's row upward with the point
                     // on one side add 1, and downward crossings with it on the other side
                     // subtract 1. Any nonzero total is inside, so overlapping loops stay filled.
                     int winding = 0;
                     const size_t n = points.size();
                     for (size_t i = 0; i < n; ++i) {
                         const Point& a = points[i];
                         const Point& b = points[(i + 1) % n];
                         const double side = (b.first - a.first) * (y - a.second) -
                                             (x - a.first) * (b.second - a.second);
                         if (a.second <= y) {
                             if (b.second > y && side > 0) {
                                 ++winding;
                             }
                         } else if (b.second <= y && side < 0) {
                             --winding;
                         }
                     }
                     return winding != 0;
                 }};
}

Shape segment(double x0, double y0, double x1, double y1, double width) {
    const double h = width / 2;
    return Shape{
        Box{std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h},
        [=](double x, double y) { return distanceToSegment(x, y, x0, y0, x1, y1) <= h; }};
}

// The outline is closed, joining the last point to the first; unite needs at least one point.
Shape outline(const std::vector<Point>& points, double width) {
    std::vector<Shape> strokes;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        strokes.push_back(segment(a.first, a.second, b.first, b.second, width));
    }
    return unite(std::move(strokes));
}

Shape ring(double cx, double cy, double radius, double width) {
    // The stroke is centred on the radius, so radius 10 with width 4 covers distances 8 to 12.
    const double outer = radius + width / 2;
    const double inner = radius - width / 2;
    return Shape{Box{cx - outer, cy - outer, cx + outer, cy + outer}, [=](double x, double y) {
                     const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                     return d2 <= outer * outer && d2 >= inner * inner;
                 }};
}

Shape arc(double cx, double cy, double radius, double width, double fromDegrees, double toDegrees) {
    Shape band = ring(cx, cy, radius, width);
    // The sweep is normalised to (0, 360]: from 350 to 10 gives 20, and equal angles give a full
    // ring.
    double sweep = std::fmod(toDegrees - fromDegrees, 360.0);
    if (sweep <= 0) {
        sweep += 360.0;
    }
    const double from = std::fmod(std::fmod(fromDegrees, 360.0) + 360.0, 360.0);
    return Shape{band.box, [=, inBand = band.inside](double x, double y) {
                     if (!inBand(x, y)) {
                         return false;
                     }
                     // 0° points toward +x and 90° toward +y, which is down on the canvas, so
                     // angles run clockwise on screen.
                     double angle = std::atan2(y - cy, x - cx) * 180.0 / kPi - from;
                     angle = std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0);
                     return angle <= sweep;
                 }};
}

Shape unite(Shape a, Shape b) {
    return Shape{
        Box{std::min(a.box.x0, b.box.x0), std::min(a.box.y0, b.box.y0),
            std::max(a.box.x1, b.box.x1), std::max(a.box.y1, b.box.y1)},
        [ia = a.inside, ib = b.inside](double x, double y) { return ia(x, y) || ib(x, y); }};
}

Shape unite(std::vector<Shape> shapes) {
    // front() requires a non-empty vector; each step wraps the previous closure, so n shapes nest
    // n − 1 deep.
    Shape all = shapes.front();
    for (size_t i = 1; i < shapes.size(); ++i) {
        all = unite(all, shapes[i]);
    }
    return all;
}

Shape subtract(Shape a, Shape b) {
    // a's box is kept, since the result never leaves a.
    return Shape{a.box, [ia = a.inside, ib = b.inside](double x, double y) {
                     return ia(x, y) && !ib(x, y);
                 }};
}

Shape intersect(Shape a, Shape b) {
    // When the boxes do not meet, this box is inverted, so fill scans few or no pixels and the
    // inside test rejects them all.
    return Shape{
        Box{std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0),
            std::min(a.box.x1, b.box.x1), std::min(a.box.y1, b.box.y1)},
        [ia = a.inside, ib = b.inside](double x, double y) { return ia(x, y) && ib(x, y); }};
}

Shape moved(Shape shape, double dx, double dy) {
    return Shape{Box{shape.box.x0 + dx, shape.box.y0 + dy, shape.box.x1 + dx, shape.box.y1 + dy},
                 [in = shape.inside, dx, dy](double x, double y) { return in(x - dx, y - dy); }};
}

// The box is the bound of the four rotated corners, which can be larger than the shape; the inside
// test applies the inverse rotation to the query point.
Shape rotated(Shape shape, double cx, double cy, double degrees) {
    const double c = std::cos(degrees * kPi / 180.0);
    const double s = std::sin(degrees * kPi / 180.0);
    const Box& b = shape.box;
    std::vector<Point> corners;
    for (const Point& p :
         {Point{b.x0, b.y0}, Point{b.x1, b.y0}, Point{b.x0, b.y1}, Point{b.x1, b.y1}}) {
        const double x = p.first - cx;
        const double y = p.second - cy;
        corners.emplace_back(cx + x * c - y * s, cy + x * s + y * c);
    }
    return Shape{boundOf(corners, 0), [in = shape.inside, cx, cy, c, s](double x, double y) {
                     const double u = x - cx;
                     const double v = y - cy;
                     return in(cx + u * c + v * s, cy - u * s + v * c);
                 }};
}

Shape scaled(Shape shape, double cx, double cy, double sx, double sy) {
    const Box& b = shape.box;
    const Box box{cx + (b.x0 - cx) * sx, cy + (b.y0 - cy) * sy, cx + (b.x1 - cx) * sx,
                  cy + (b.y1 - cy) * sy};
    // Taking min and max keeps the box ordered when a negative factor mirrors the shape.
    return Shape{Box{std::min(box.x0, box.x1), std::min(box.y0, box.y1), std::max(box.x0, box.x1),
                     std::max(box.y0, box.y1)},
                 [in = shape.inside, cx, cy, sx, sy](double x, double y) {
                     return in(cx + (x - cx) / sx, cy + (y - cy) / sy);
                 }};
}

Paint solid(Color color) {
    return [color](double, double) { return color; };
}

// Colour depends only on the projection onto the vector from (x0, y0) to (x1, y1): from (0, 0) to
// (10, 0), the point (5, 7) gives t = 0.5. Coincident ends give c0 everywhere.
Paint linear(double x0, double y0, Color c0, double x1, double y1, Color c1) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    return [=](double x, double y) {
        const double t = length2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0;
        return mix(c0, c1, t);
    };
}

// t is the distance divided by radius, so everything beyond the radius gets the outer colour.
Paint radial(double cx, double cy, double radius, Color inner, Color outer) {
    return [=](double x, double y) {
        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return mix(inner, outer, d / radius);
    };
}

// Width and height are in pixels, and scale is pixels per point; every pixel starts as transparent
// black.
Canvas::Canvas(int width, int height, double scale)
    : _width(width), _height(height), _scale(scale), _pixels(size_t(width) * height * 4, 0.0f) {}

// Source-over onto premultiplied storage, taking straight colour with coverage folded into a.
// White at a 0.5 over an empty pixel gives (0.5, 0.5, 0.5, 0.5).
void Canvas::blend(size_t index, float r, float g, float b, float a) {
    float* p = &_pixels[index * 4];
    const float keep = 1.0f - a;
    p[0] = r * a + p[0] * keep;
    p[1] = g * a + p[1] * keep;
    p[2] = b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

void Canvas::fill(const Shape& shape, const Paint& paint) {
    // The scan covers the box scaled to pixels, widened by one pixel on each side and clipped to
    // the canvas.
    const int x0 = std::max(0, int(std::floor(shape.box.x0 * _scale)) - 1);
    const int y0 = std::max(0, int(std::floor(shape.box.y0 * _scale)) - 1);
    const int x1 = std::min(_width, int(std::ceil(shape.box.x1 * _scale)) + 1);
    const int y1 = std::min(_height, int(std::ceil(shape.box.y1 * _scale)) + 1);
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples fall at 0.125, 0.375, 0.625 and 0.875 across the pixel, then are
                    // converted back to points for the inside test.
                    const double x = (px + (sx + 0.5) / kSamples) / _scale;
                    const double y = (py + (sy + 0.5) / kSamples) / _scale;
                    covered += shape.inside(x, y) ? 1 : 0;
                }
            }
            if (covered == 0) {
                continue;
            }
            // The paint is evaluated once at the pixel centre, not per sample.
            const Color c = paint((px + 0.5) / _scale, (py + 0.5) / _scale);
            // Opaque paint covering 12 of 16 samples blends at alpha 0.75.
            const double a = clamp01(c.a) * covered / double(kSamples * kSamples);
            blend(size_t(py) * _width + px, float(clamp01(c.r)), float(clamp01(c.g)),
                  float(clamp01(c.b)), float(a));
        }
    }
}

// The mask is row-major with maskWidth columns, placed with its top-left at pixel (left, top);
// pixels outside the canvas are skipped and coverage is capped at 1.
void Canvas::fillMask(const std::vector<float>& coverage, int maskWidth, int maskHeight, int left,
                      int top, const Paint& paint) {
    for (int my = 0; my < maskHeight; ++my) {
        const int py = top + my;
        if (py < 0 || py >= _height) {
            continue;
        }
        for (int mx = 0; mx < maskWidth; ++mx) {
            const int px = left + mx;
            const float cover = coverage[size_t(my) * maskWidth + mx];
            if (px < 0 || px >= _width || cover <= 0) {
                continue;
            }
            const Color c = paint((px + 0.5) / _scale, (py + 0.5) / _scale);
            blend(size_t(py) * _width + px, float(clamp01(c.r)), float(clamp01(c.g)),
                  float(clamp01(c.b)), float(clamp01(c.a)) * std::min(cover, 1.0f));
        }
    }
}

// Output size is the source size times factor, rounded; left and top are rounded to whole pixels.
// Each output pixel averages source rows and columns from floor(i/factor) to floor((i+1)/factor),
// at least one: with factor 0.5, output 3 averages sources 6 and 7; with factor 2, output 3 takes
// source 1.
void Canvas::draw(const Canvas& other, double left, double top, double factor) {
    const int outWidth = int(std::lround(other._width * factor));
    const int outHeight = int(std::lround(other._height * factor));
    const int ox = int(std::lround(left));
    const int oy = int(std::lround(top));
    for (int y = 0; y < outHeight; ++y) {
        const int py = oy + y;
        if (py < 0 || py >= _height) {
            continue;
        }
        const int sy0 = std::min(other._height - 1, int(std::floor(y / factor)));
        const int sy1 =
            std::max(sy0 + 1, std::min(other._height, int(std::floor((y + 1) / factor))));
        for (int x = 0; x < outWidth; ++x) {
            const int px = ox + x;
            if (px < 0 || px >= _width) {
                continue;
            }
            const int sx0 = std::min(other._width - 1, int(std::floor(x / factor)));
            const int sx1 =
                std::max(sx0 + 1, std::min(other._width, int(std::floor((x + 1) / factor))));
            float sum[4] = {0, 0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy) {
                for (int sx = sx0; sx < sx1; ++sx) {
                    const float* s = &other._pixels[(size_t(sy) * other._width + sx) * 4];
                    for (int k = 0; k < 4; ++k) {
                        sum[k] += s[k];
                    }
                }
            }
            const float n = float((sy1 - sy0) * (sx1 - sx0));
            const float a = sum[3] / n;
            // Fully transparent averages are skipped, which also avoids dividing by zero below.
            if (a <= 0) {
                continue;
            }
            // The source is premultiplied; blend takes straight colour.
            blend(size_t(py) * _width + px, sum[0] / n / a, sum[1] / n / a, sum[2] / n / a, a);
        }
    }
}

// Expects coordinates inside the canvas; there is no bounds check.
double Canvas::alphaAt(int x, int y) const {
    return _pixels[(size_t(y) * _width + x) * 4 + 3];
}

// Stored (0.25, 0, 0, 0.5) becomes (128, 0, 0, 128). When alpha rounds to 0 the colour is zeroed,
// so transparent pixels carry no stray colour.
std::vector<unsigned char> Canvas::rgba() const {
    std::vector<unsigned char> out(_pixels.size());
    for (size_t i = 0; i < _pixels.size(); i += 4) {
        const float a = _pixels[i + 3];
        const auto byte = [](double v) {
            return static_cast<unsigned char>(std::lround(clamp01(v) * 255.0));
        };
        out[i + 3] = byte(a);
        if (out[i + 3] == 0) {
            out[i] = out[i + 1] = out[i + 2] = 0;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            out[i + k] = byte(_pixels[i + k] / a);
        }
    }
    return out;
}

std::vector<unsigned char> encodePng(int width, int height,
                                     const std::vector<unsigned char>& rgba) {
    std::vector<unsigned char> bytes;
    // With null error handlers, libpng's default error handling longjmps back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return bytes;
    }
    // Any libpng error lands here; partial output is discarded and an empty vector is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        bytes.clear();
        return bytes;
    }
    // The callback appends each chunk to bytes; no flush function is needed for memory.
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + length);
        },
        nullptr);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    // 8-bit RGBA, non-interlaced; rgba must hold width × height × 4 straight-alpha bytes, as
    // Canvas::rgba produces.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * width * 4]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace assetgen
