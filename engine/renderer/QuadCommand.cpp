/*
 * Fills a quad command each frame: the material part through initMaterial, then the quad pointer
 * and count, stored as given.
 */
#include "engine/renderer/QuadCommand.h"

namespace engine {

QuadCommand::QuadCommand(Ref* owner) : MaterialCommand(owner) {
    _type = Type::QUAD_COMMAND;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int quadCount,
                       const Mat4& mv, uint32_t flags) {
    initMaterial(globalOrder, textureID, glProgramState, blendType, mv, flags);
    _quadsCount = quadCount;
    _quads = quads;
}

}  // namespace engine
