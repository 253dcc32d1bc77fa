#pragma once

#include "engine/renderer/MaterialCommand.h"

namespace engine {

/// Textured quads of one material, drawn by the renderer in a batch with the quads of the
/// commands around it that share its material id. The quads are borrowed from the owner.
class QuadCommand : public MaterialCommand {
public:
    explicit QuadCommand(Ref* owner);
    ~QuadCommand() override;

    /// Stores the quads and the model-view; the material id is recomputed only when texture,
    /// state or blend pair changed. A null state gives no material: the renderer skips the
    /// command.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int quadCount, const Mat4& mv,
              uint32_t flags);

    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    int getQuadCount() const { return _quadsCount; }

protected:
    V3F_C4B_T2F_Quad* _quads = nullptr;
    int _quadsCount = 0;
};

}  // namespace engine
