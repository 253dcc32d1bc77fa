#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "engine/math/Rect.h"
#include "engine/math/Types.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/ParticleSystem.h"

namespace engine {

/// The emitter that draws each live particle as one textured, coloured, optionally turned
/// square. It keeps its own quads and their indices, uploads the quads to a GL buffer after every
/// update, and is drawn by one quad command per frame, which the renderer batches with other
/// quads of the same texture, program and blend function.
class ParticleSystemQuad : public ParticleSystem {
public:
    /// The emitter of the particle property list; null (with a log line) when the list cannot be
    /// read or does not describe an emitter.
    static ParticleSystemQuad* create(const std::string& filename);

    ~ParticleSystemQuad() override;

    /// "<ParticleSystemQuad | Tag = %d, Total Particles = %d>".
    std::string getDescription() const override;

    /// Queues the quad command over the particles updated in the last update, when there are any
    /// and a texture is set.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateQuadWithParticle(Particle* particle, const Vec2& newPosition) override;
    /// Replaces the whole vertex buffer with the quads.
    void postStep() override;
    void setBatchNode(ParticleBatchNode* batchNode) override;
    /// Growing drops the live particles and rebuilds the arrays and buffers; shrinking only caps
    /// emission. Either way emission restarts.
    void setTotalParticles(int totalParticles) override;
    /// The whole texture.
    void setTexture(Texture2D* texture) override;
    bool initWithTotalParticles(int numberOfParticles) override;

    /// Draws with the rectangle (points) of the texture.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    /// Points every particle's quad at the rectangle (points) of the texture.
    void initTexCoordsWithRect(const Rect& rect);
    /// With a texture, points the quads at the whole of it.
    void updateTexCoords();

    /// One quad per particle slot; null without slots.
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    const GLushort* getIndices() const { return _indices; }
    GLuint getVertexBuffer() const { return _buffersVBO[0]; }
    GLuint getIndexBuffer() const { return _buffersVBO[1]; }
    GLuint getVAO() const { return _VAOname; }

protected:
    ParticleSystemQuad();

    /// Fresh zeroed quad and index arrays; false (with neither) when memory runs out.
    bool allocMemory();
    void initIndices();
    void setupVBOandVAO();
    void setupVBO();
    /// Deletes the buffers and the vertex array object, if any.
    void deleteBuffers();

    V3F_C4B_T2F_Quad* _quads;
    GLushort* _indices;
    GLuint _VAOname;
    GLuint _buffersVBO[2];  // vertices, indices
    QuadCommand _quadCommand{this};
};

}  // namespace engine
