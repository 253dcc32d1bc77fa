#include "engine/renderer/QuadCommand.h"

namespace engine {

QuadCommand::QuadCommand()
    : _materialID(0),
      _textureID(0),
      _glProgramState(nullptr),
      _blendType(BlendFunc::DISABLE),
      _quads(nullptr),
      _quadsCount(0) {
    _type = Type::QUAD_COMMAND;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int quadCount,
                       const Mat4& mv, uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);

    _quadsCount = quadCount;
    _quads = quads;
    _mv = mv;

    if (_textureID != textureID || _blendType.src != blendType.src ||
        _blendType.dst != blendType.dst || _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void QuadCommand::generateMaterialID() {
    _materialID = computeMaterialID(_glProgramState, _textureID, _blendType);
}

void QuadCommand::useMaterial() const {
    applyMaterial(_textureID, _blendType, _glProgramState, _mv);
}

}  // namespace engine
