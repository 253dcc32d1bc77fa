#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/math/Types.h"

namespace engine {

class Texture2D;

/// A growable array of textured quads that share one texture, kept in a GL vertex buffer with a
/// fixed index buffer and drawn with one indexed draw call. Callers write quads, the atlas marks
/// itself dirty, and the vertices are uploaded only when a draw finds them dirty. The caller sets
/// the program, its uniforms and the blend function before drawing.
class TextureAtlas : public Ref {
public:
    /// The most quads an atlas can hold: four vertices each must stay within 16-bit indices.
    static constexpr ssize_t kMaxCapacity = 16384;

    TextureAtlas();
    ~TextureAtlas() override;

    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    virtual std::string getDescription() const;

    /// Room for `capacity` quads (0 to kMaxCapacity) drawn with the texture, which is retained.
    /// False when the capacity is out of range or memory runs out.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture.get(); }
    /// Retains the new texture and releases the old one.
    void setTexture(Texture2D* texture);

    /// The quad array, which the caller may write directly; the atlas counts as changed.
    V3F_C4B_T2F_Quad* getQuads();

    /// Writes the quad at index (below the capacity); the quads in use reach at least index + 1.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    /// Moves the quads from index on up by one and writes the quad at index; there must be room
    /// for one more quad.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    /// Moves the quads after index (which must be in use) down by one.
    void removeQuadAtIndex(ssize_t index);
    /// No quad in use; the vertex buffer keeps what it holds.
    void removeAllQuads();
    /// Counts `amount` more quads as in use, never beyond the capacity.
    void increaseTotalQuadsWith(ssize_t amount);

    /// Room for `newCapacity` quads (0 to kMaxCapacity); quads beyond it are dropped. False when
    /// the capacity is out of range (nothing changes) or memory runs out (the atlas is emptied to
    /// capacity 0).
    bool resizeCapacity(ssize_t newCapacity);

    /// drawNumberOfQuads(total quads in use, 0).
    void drawQuads();
    /// Draws `numberOfQuads` quads from quad `start` with the texture bound, after uploading the
    /// vertices when they changed.
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start);

protected:
    void setupIndices();
    void setupVBOandVAO();
    void setupVBO();
    /// Sends both whole arrays to their buffers again.
    void mapBuffers();
    /// Frees both arrays and empties the atlas.
    void freeArrays();

    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};  // vertices, indices
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    RefPtr<Texture2D> _texture;
    V3F_C4B_T2F_Quad* _quads = nullptr;
};

}  // namespace engine
