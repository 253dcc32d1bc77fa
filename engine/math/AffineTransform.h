#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vec2.h"

namespace engine {

class Mat4;

/// A 2D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    float tx = 0.0f;
    float ty = 0.0f;
};

/// The point mapped through t (formed in double precision).
Vec2 applyTransformToPoint(const AffineTransform& t, const Vec2& point);
/// The smallest axis-aligned rectangle holding the four mapped corners of rect.
Rect applyTransformToRect(const AffineTransform& t, const Rect& rect);
/// t1 applied first, then t2.
AffineTransform concatTransforms(const AffineTransform& t1, const AffineTransform& t2);
/// The inverse of t; a singular t gives non-finite elements.
AffineTransform invertTransform(const AffineTransform& t);
/// The 2D part of a matrix: elements 0, 1, 4, 5, 12, 13.
AffineTransform affineTransformFromMat4(const Mat4& m);

}  // namespace engine
