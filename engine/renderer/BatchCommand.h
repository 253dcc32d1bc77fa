#pragma once

#include "engine/core/RefPtr.h"
#include "engine/renderer/RenderCommand.h"

namespace engine {

class GLProgram;
class TextureAtlas;

/// Every quad of a texture atlas drawn at once with a program; the renderer flushes its batches
/// and executes it in its place in the queue. The command holds its program and atlas, so that an
/// owner that takes others after queuing still draws with those it was queued with.
class BatchCommand : public RenderCommand {
public:
    explicit BatchCommand(Ref* owner);
    ~BatchCommand() override;

    void init(float globalZOrder, GLProgram* shader, const BlendFunc& blendType,
              TextureAtlas* textureAtlas, const Mat4& modelViewTransform, uint32_t flags);

    /// Program with its built-in uniforms, texture and blend pair, then the atlas's quads.
    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getShader() const { return _shader.get(); }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID;
    RefPtr<GLProgram> _shader;
    BlendFunc _blendType;
    RefPtr<TextureAtlas> _textureAtlas;
    Mat4 _mv;
};

}  // namespace engine
