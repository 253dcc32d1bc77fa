/*
 * Gathers a command's texture, blend pair, program state and model-view, and sums up the first
 * three in a 32-bit material id. initMaterial stores the values, generateMaterialID hashes them
 * when they change, and useMaterial sets them in GL before drawing.
 */
#include "engine/renderer/MaterialCommand.h"

#include <xxhash.h>

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"

namespace engine {

MaterialCommand::MaterialCommand(Ref* owner) : RenderCommand(owner) {}

MaterialCommand::~MaterialCommand() = default;

void MaterialCommand::initMaterial(float globalOrder, GLuint textureID,
                                   GLProgramState* glProgramState, const BlendFunc& blendType,
                                   const Mat4& mv, uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    _mv = mv;

    // Comparing first means the hash and the RefPtr assignment run only on a change; the
    // model-view is stored above in any case, since it is not part of the id.
    if (_textureID != textureID || _blendType.src != blendType.src ||
        _blendType.dst != blendType.dst || _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void MaterialCommand::generateMaterialID() {
    // A state with user uniforms may change them between two commands, so its commands are
    // never merged.
    if (_glProgramState == nullptr || _glProgramState->getUniformCount() > 0 ||
        _glProgramState->getGLProgram() == nullptr) {
        _materialID = 0;
        return;
    }
    const uint32_t material[4] = {
        static_cast<uint32_t>(_glProgramState->getGLProgram()->getProgram()),
        static_cast<uint32_t>(_textureID),
        static_cast<uint32_t>(_blendType.src),
        static_cast<uint32_t>(_blendType.dst),
    };
    // Hashes the 16 bytes of program name, texture name and both blend factors with seed 0, so
    // commands with the same four values get the same id.
    _materialID = XXH32(material, sizeof(material), 0);
}

void MaterialCommand::useMaterial() const {
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);
    _glProgramState->apply(_mv);
}

}  // namespace engine
