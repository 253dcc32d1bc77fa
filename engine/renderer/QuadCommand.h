#pragma once

#include "engine/renderer/RenderCommand.h"

namespace engine {

/// Textured quads of one material, drawn by the renderer in a batch with the quads of the
/// commands around it that share its material id. The quads and the program state are borrowed.
class QuadCommand : public RenderCommand {
public:
    QuadCommand();
    ~QuadCommand() override;

    /// Stores the quads and the model-view; the material id is recomputed only when texture,
    /// state or blend pair changed. A null state gives no material: the renderer skips the
    /// command.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int quadCount, const Mat4& mv,
              uint32_t flags);

    /// Binds the texture, sets the blend pair and applies the state with the model-view.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    int getQuadCount() const { return _quadsCount; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void generateMaterialID();

    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    V3F_C4B_T2F_Quad* _quads;
    int _quadsCount;
    Mat4 _mv;
};

}  // namespace engine
