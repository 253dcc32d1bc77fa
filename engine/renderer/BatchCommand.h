#pragma once

#include "engine/renderer/RenderCommand.h"

namespace engine {

class GLProgram;
class TextureAtlas;

/// Every quad of a texture atlas drawn at once with a program; the renderer flushes its batches
/// and executes it in its place in the queue. Program and atlas are borrowed.
class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    void init(float globalZOrder, GLProgram* shader, const BlendFunc& blendType,
              TextureAtlas* textureAtlas, const Mat4& modelViewTransform, uint32_t flags);

    /// Program with its built-in uniforms, texture and blend pair, then the atlas's quads.
    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getShader() const { return _shader; }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID;
    GLProgram* _shader;
    BlendFunc _blendType;
    TextureAtlas* _textureAtlas;
    Mat4 _mv;
};

}  // namespace engine
