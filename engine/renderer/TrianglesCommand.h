#pragma once

#include "engine/renderer/MaterialCommand.h"

namespace engine {

/// Indexed triangles of one material, batched by the renderer like quads. The vertices and the
/// indices are borrowed from the owner.
class TrianglesCommand : public MaterialCommand {
public:
    /// Vertices and 16-bit indices into them.
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    explicit TrianglesCommand(Ref* owner);
    ~TrianglesCommand() override;

    /// As QuadCommand::init, with triangles in place of quads.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv,
              uint32_t flags);

    const Triangles& getTriangles() const { return _triangles; }
    int getVertexCount() const { return _triangles.vertCount; }
    int getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }

protected:
    Triangles _triangles;
};

}  // namespace engine
