#include "engine/renderer/LineStrip.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Below 70 degrees a corner is sharp: the edge goes across the bisector.
constexpr float kSharpAngle = 1.2217305f;
// Above 170 degrees the line runs almost straight on.
constexpr float kStraightAngle = 2.9670596f;

Vec2 perpendicular(const Vec2& v) {
    return Vec2(-v.y, v.x);
}

}  // namespace

void lineStripToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                        unsigned int count) {
    const unsigned int n = offset + count;
    if (n <= 1) {
        return;
    }
    const float half = stroke * 0.5f;
    const unsigned int last = n - 1;

    for (unsigned int i = offset; i < n; ++i) {
        const Vec2& p = points[i];
        Vec2 u;
        if (i == 0) {
            // Away from the next point, so that the first pair faces like the others.
            u = perpendicular((p - points[1]).getNormalized());
        } else if (i == last) {
            u = perpendicular((points[i - 1] - p).getNormalized());
        } else {
            const Vec2 a = (points[i + 1] - p).getNormalized();
            const Vec2 b = (points[i - 1] - p).getNormalized();
            // Rounding can carry the product of two unit vectors just past ±1.
            const float cosine = std::min(1.0f, std::max(-1.0f, a.x * b.x + a.y * b.y));
            const float angle = std::acos(cosine);
            const Vec2 middle = (a + b) * 0.5f;
            if (angle < kSharpAngle) {
                u = perpendicular(middle.getNormalized());
            } else if (angle < kStraightAngle) {
                u = middle.getNormalized();
            } else {
                u = perpendicular((points[i + 1] - points[i - 1]).getNormalized());
            }
        }
        vertices[2 * i] = p + u * half;
        vertices[2 * i + 1] = p - u * half;
    }

    // A pair whose edges cross the previous pair's would fold the strip over itself.
    const unsigned int start = offset > 0 ? offset - 1 : 0;
    for (unsigned int i = start; i < last; ++i) {
        const Vec2 p1 = vertices[2 * i];
        const Vec2 p2 = vertices[2 * i + 1];
        const Vec2 p3 = vertices[2 * i + 2];
        const Vec2 p4 = vertices[2 * i + 3];
        float t = 0.0f;
        const bool meets = lineIntersection(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &t);
        if (!meets || t < 0.0f || t > 1.0f) {
            vertices[2 * i + 2] = p4;
            vertices[2 * i + 3] = p3;
        }
    }
}

bool lineIntersection(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx,
                      float Dy, float* T) {
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) {
        return false;
    }

    // A goes to the origin and B onto the positive x axis; T is then where CD crosses that axis.
    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;
    const float distanceAB = std::sqrt(Bx * Bx + By * By);
    const float cosine = Bx / distanceAB;
    const float sine = By / distanceAB;
    const float turnedCx = Cx * cosine + Cy * sine;
    const float turnedCy = Cy * cosine - Cx * sine;
    const float turnedDx = Dx * cosine + Dy * sine;
    const float turnedDy = Dy * cosine - Dx * sine;

    if (turnedCy == turnedDy) {
        return false;
    }
    const float positionAB = turnedDx + (turnedCx - turnedDx) * turnedDy / (turnedDy - turnedCy);
    if (T != nullptr) {
        *T = positionAB / distanceAB;
    }
    return true;
}

}  // namespace engine
