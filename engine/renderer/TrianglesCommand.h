#pragma once

#include "engine/renderer/RenderCommand.h"

namespace engine {

/// Indexed triangles of one material, batched by the renderer like quads. The vertices, the
/// indices and the program state are borrowed.
class TrianglesCommand : public RenderCommand {
public:
    /// Vertices and 16-bit indices into them.
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    /// As QuadCommand::init, with triangles in place of quads.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv,
              uint32_t flags);

    /// Binds the texture, sets the blend pair and applies the state with the model-view.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    int getVertexCount() const { return _triangles.vertCount; }
    int getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void generateMaterialID();

    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    Triangles _triangles;
    Mat4 _mv;
};

}  // namespace engine
