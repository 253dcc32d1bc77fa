/*
 * Helpers for the interleaved V3F_C4B_T2F vertex format and quad batches. They set attribute
 * pointers into a bound array buffer, write the fixed index pattern for quads, and upload vertex
 * data, mapping the buffer when the extension allows.
 */
#include "engine/renderer/VertexLayout.h"

#include <GLES2/gl2ext.h>

#include <cstddef>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/math/Types.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"

namespace engine {

void setV3F_C4B_T2FAttribPointers() {
    // With a buffer bound, each pointer argument is a byte offset into it; colours are 4 unsigned
    // bytes normalised to 0–1.
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

// Quad i uses vertices 4i to 4i+3 and indices 6i to 6i+5; for example, quad 2 gets 8 9 10, 11 10
// 9.
void fillQuadIndices(GLushort* indices, int quadCount) {
    for (int i = 0; i < quadCount; ++i) {
        const auto vertex = static_cast<GLushort>(i * 4);
        GLushort* quad = indices + i * 6;
        quad[0] = vertex;
        quad[1] = static_cast<GLushort>(vertex + 1);
        quad[2] = static_cast<GLushort>(vertex + 2);
        quad[3] = static_cast<GLushort>(vertex + 3);
        quad[4] = static_cast<GLushort>(vertex + 2);
        quad[5] = static_cast<GLushort>(vertex + 1);
    }
}

void uploadVerticesMapped(GLsizeiptr bufferBytes, const void* vertices, GLsizeiptr usedBytes) {
    // Orphaned first, so that the write need not wait for a draw still reading the old vertices.
    glBufferData(GL_ARRAY_BUFFER, bufferBytes, nullptr, GL_DYNAMIC_DRAW);
    const GLExtensions& extensions = GLExtensions::get();
    // Mapping is tried only when both entry points exist, so a mapped buffer can always be
    // unmapped.
    void* mapped = extensions.mapBuffer != nullptr && extensions.unmapBuffer != nullptr
                       ? extensions.mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES)
                       : nullptr;
    if (mapped != nullptr) {
        std::memcpy(mapped, vertices, static_cast<std::size_t>(usedBytes));
        extensions.unmapBuffer(GL_ARRAY_BUFFER);
        return;
    }
    // The fallback is logged once per run, not on every upload.
    static bool s_loggedMapFailure = false;
    if (!s_loggedMapFailure) {
        s_loggedMapFailure = true;
        logMessage("Vertex buffer cannot be mapped, uploading with glBufferSubData");
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, usedBytes, vertices);
}

}  // namespace engine
