/*
 * Tags the command as a triangles command on construction. init sets the shared material state
 * through initMaterial, then stores the triangle description, copying its pointers and counts but
 * not the vertices.
 */
#include "engine/renderer/TrianglesCommand.h"

namespace engine {

TrianglesCommand::TrianglesCommand(Ref* owner) : MaterialCommand(owner) {
    _type = Type::TRIANGLES_COMMAND;
}

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv,
                            uint32_t flags) {
    initMaterial(globalOrder, textureID, glProgramState, blendType, mv, flags);
    _triangles = triangles;
}

}  // namespace engine
