/*
 * Maps points and rectangles through 2D affine transforms, composes and inverts transforms, and
 * takes the 2D part of a column-major Mat4. Each function is stateless and returns a new value.
 * applyTransformToRect maps each corner through applyTransformToPoint.
 */
#include "engine/math/AffineTransform.h"

#include <algorithm>

#include "engine/math/Mat4.h"

namespace engine {

// Each coordinate is summed in double, so it is rounded to float only once, at the end.
Vec2 applyTransformToPoint(const AffineTransform& t, const Vec2& point) {
    const double x = point.x;
    const double y = point.y;
    return Vec2(static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y +
                                   static_cast<double>(t.tx)),
                static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y +
                                   static_cast<double>(t.ty)));
}

Rect applyTransformToRect(const AffineTransform& t, const Rect& rect) {
    const float top = rect.getMinY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMaxY();

    // All four corners are needed because a rotation or shear can put any of them at an extreme.
    // With a = 0, b = 1, c = -1 and d = 0, the rect (0, 0, 2, 1) maps to corners spanning x from
    // -1 to 0 and y from 0 to 2, giving Rect(-1, 0, 1, 2).
    const Vec2 topLeft = applyTransformToPoint(t, Vec2(left, top));
    const Vec2 topRight = applyTransformToPoint(t, Vec2(right, top));
    const Vec2 bottomLeft = applyTransformToPoint(t, Vec2(left, bottom));
    const Vec2 bottomRight = applyTransformToPoint(t, Vec2(right, bottom));

    const float minX = std::min({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
    const float maxX = std::max({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
    const float minY = std::min({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
    const float maxY = std::max({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform concatTransforms(const AffineTransform& t1, const AffineTransform& t2) {
    AffineTransform r;
    r.a = t1.a * t2.a + t1.b * t2.c;
    r.b = t1.a * t2.b + t1.b * t2.d;
    r.c = t1.c * t2.a + t1.d * t2.c;
    r.d = t1.c * t2.b + t1.d * t2.d;
    // t1's translation passes through t2's linear part before t2's own translation is added.
    r.tx = t1.tx * t2.a + t1.ty * t2.c + t2.tx;
    r.ty = t1.tx * t2.b + t1.ty * t2.d + t2.ty;
    return r;
}

AffineTransform invertTransform(const AffineTransform& t) {
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    AffineTransform r;
    r.a = k * t.d;
    r.b = -k * t.b;
    r.c = -k * t.c;
    r.d = k * t.a;
    r.tx = k * (t.c * t.ty - t.d * t.tx);
    r.ty = k * (t.b * t.tx - t.a * t.ty);
    return r;
}

// Column-major storage puts a and b in column 0, c and d in column 1, and the translation in
// column 3; z and the perspective row are dropped.
AffineTransform affineTransformFromMat4(const Mat4& m) {
    AffineTransform r;
    r.a = m.m[0];
    r.b = m.m[1];
    r.c = m.m[4];
    r.d = m.m[5];
    r.tx = m.m[12];
    r.ty = m.m[13];
    return r;
}

}  // namespace engine
