#include "engine/renderer/VertexLayout.h"

#include <GLES2/gl2.h>

#include <cstddef>

#include "engine/core/Types.h"
#include "engine/renderer/GLProgram.h"

namespace engine {

void setV3F_C4B_T2FAttribPointers() {
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

}  // namespace engine
