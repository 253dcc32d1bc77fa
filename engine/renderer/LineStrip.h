#pragma once

#include "engine/math/Vec2.h"

namespace engine {

/// Writes the two edge vertices of points offset to offset + count − 1 of a polyline into
/// vertices[2i] and vertices[2i + 1] (each point plus and minus half the stroke along its joint
/// direction), then swaps any pair that would twist the triangle strip, starting one pair before
/// the offset. Pairs before the offset must already be there. Nothing happens for fewer than two
/// points in all.
void lineStripToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                        unsigned int count);

/// Whether the line through A and B meets the line through C and D; if so, *T is where, as a
/// fraction of the way from A to B. False when A equals B, C equals D, or the lines are parallel.
bool lineIntersection(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx,
                      float Dy, float* T);

}  // namespace engine
