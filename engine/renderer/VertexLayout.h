#pragma once

#include <GLES2/gl2.h>

namespace engine {

/// Points the position, colour and texture-coordinate attributes at the bound array buffer,
/// which holds V3F_C4B_T2F vertices.
void setV3F_C4B_T2FAttribPointers();

/// Writes the six indices of each of quadCount quads (two triangles over four vertices in a row):
/// 0 1 2, 3 2 1, then the same four vertices on.
void fillQuadIndices(GLushort* indices, int quadCount);

/// Orphans the bound array buffer at bufferBytes, then writes the first usedBytes of vertices
/// into it through a mapped pointer, or with glBufferSubData when it cannot be mapped.
void uploadVerticesMapped(GLsizeiptr bufferBytes, const void* vertices, GLsizeiptr usedBytes);

}  // namespace engine
