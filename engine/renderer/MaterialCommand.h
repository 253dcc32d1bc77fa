#pragma once

#include "engine/core/RefPtr.h"
#include "engine/renderer/RenderCommand.h"

namespace engine {

/// A command drawn with one material (texture, blend pair and program state), summed up in a
/// material id so that the renderer can draw consecutive commands of one material in one batch.
/// The command holds its program state, so that an owner that takes another one after queuing
/// still draws with the state it was queued with.
class MaterialCommand : public RenderCommand {
public:
    /// Binds the texture on unit 0, sets the blend pair and applies the state with the
    /// model-view.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState.get(); }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    explicit MaterialCommand(Ref* owner);
    ~MaterialCommand() override;

    /// The base init, then the model-view; the material id is recomputed only when texture,
    /// state or blend pair changed. A null state gives no material: the renderer skips the
    /// command.
    void initMaterial(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                      const BlendFunc& blendType, const Mat4& mv, uint32_t flags);
    /// 0 (never merged) when the state has user uniforms or is missing, else the 32-bit hash of
    /// program, texture and blend factors.
    void generateMaterialID();

    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    // Taken only when it changes, so a frame that queues the same state again costs nothing.
    RefPtr<GLProgramState> _glProgramState;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Mat4 _mv;
};

}  // namespace engine
