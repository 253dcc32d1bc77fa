/*
 * Keeps a quad-per-particle emitter's CPU arrays and GL buffers in step, and turns particle state
 * into vertices. initWithTotalParticles allocates zeroed quad and index arrays and fills the
 * indices. It then creates either a vertex array object with two buffers or the two buffers alone,
 * depending on whether vertex array objects are supported. Each update, updateQuadWithParticle
 * writes a particle's colour and corners into the own array or into the batch node's atlas;
 * postStep then uploads the own array and draw queues one quad command. setTotalParticles and
 * setBatchNode rebuild or drop the arrays and buffers, and lay the texture coordinates again.
 */
#include "engine/scene/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/StringUtils.h"
#include "engine/math/MathUtils.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/VertexLayout.h"
#include "engine/scene/ParticleBatchNode.h"

namespace engine {

namespace {

// Bytes of one particle's four interleaved vertices.
constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
// Six 16-bit indices per quad.
constexpr size_t kQuadIndexBytes = 6 * sizeof(GLushort);

// Byte size of count elements for the GL calls, with the product taken in size_t rather than int.
GLsizeiptr bytes(int count, size_t each) {
    return static_cast<GLsizeiptr>(static_cast<size_t>(count) * each);
}

// Colours change unclamped over a particle's life, and a float outside the byte range has no
// byte: those are held at the ends; the rest are truncated.
GLubyte colourByte(float value) {
    // Written as !(value > 0) so that NaN also gives 0 instead of an undefined conversion.
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 255.0f) {
        return 255;
    }
    // Truncated, not rounded: 127.9 gives 127.
    return static_cast<GLubyte>(value);
}

// The buffers hold the quads for GL; positions are read as two floats, as particles are flat.
void setParticleAttribPointers() {
    // One vertex's byte size; the three attributes are interleaved, so each is read at this stride
    // from the last.
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    // The last argument is a byte offset into the buffer bound to GL_ARRAY_BUFFER, so this must
    // run while the vertex buffer is bound.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    // Normalised: bytes 0 to 255 reach the shader as 0.0 to 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

}  // namespace

// No arrays or GL objects until initWithTotalParticles; the destructor and deleteBuffers treat
// these nulls and zeros as nothing to free.
ParticleSystemQuad::ParticleSystemQuad()
    : _quads(nullptr), _indices(nullptr), _VAOname(0), _buffersVBO{0, 0} {}

ParticleSystemQuad::~ParticleSystemQuad() {
    // Freeing null does nothing, so this also holds for an emitter that never allocated, or whose
    // arrays a batch node took over.
    std::free(_quads);
    std::free(_indices);
    deleteBuffers();
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& filename) {
    // A failed allocation yields null instead of throwing, and the short-circuit then skips
    // initWithFile.
    auto* emitter = new (std::nothrow) ParticleSystemQuad();
    return autoreleasedOrNull(emitter, emitter != nullptr && emitter->initWithFile(filename));
}

std::string ParticleSystemQuad::getDescription() const {
    return formatString("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag,
                        _totalParticles);
}

// ---- arrays and buffers ----

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    // The base sets the particle counts that every step below reads, so it runs first.
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    if (!allocMemory()) {
        return false;
    }
    // Filled before the buffers are made, since the index buffer is uploaded once from this array
    // with GL_STATIC_DRAW.
    initIndices();
    if (GLStateCache::supportsVAO()) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
    // Set only here; setBatchNode and setTotalParticles leave the program as it is.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

bool ParticleSystemQuad::allocMemory() {
    // Freed and nulled first, so that a zero count or a failure below leaves no stale pointer.
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    // Room for every particle the array holds, so that no particle can outrun its quad.
    const auto count = static_cast<size_t>(_allocatedParticles);
    // Zero slots: both arrays stay null and it still succeeds; the later steps check for null.
    if (count == 0) {
        return true;
    }
    // calloc zeroes the quads, so an unused quad has every corner at the origin and alpha 0 until
    // a particle writes it.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, kQuadBytes));
    _indices = static_cast<GLushort*>(std::calloc(count, kQuadIndexBytes));
    // Both arrays or neither: a half-done allocation is undone.
    if (_quads == nullptr || _indices == nullptr) {
        logMessage("ParticleSystemQuad: no memory for the quads of %zu particles of %s", count,
                   listName().c_str());
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        return false;
    }
    return true;
}

void ParticleSystemQuad::initIndices() {
    // Without an index array (no slots, or a batch node holding the quads) there is nothing to
    // fill.
    if (_indices != nullptr) {
        fillQuadIndices(_indices, _totalParticles);
    }
}

void ParticleSystemQuad::deleteBuffers() {
    // The two names are generated together, so either being non-zero means both exist; GL ignores
    // a zero name in the delete.
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) {
        glDeleteBuffers(2, _buffersVBO);
        // Zeroed so that a second call, from a setup or the destructor, deletes nothing.
        _buffersVBO[0] = _buffersVBO[1] = 0;
    }
    if (_VAOname != 0) {
        GLExtensions::get().deleteVertexArrays(1, &_VAOname);
        GLStateCache::bindVAO(0);
        _VAOname = 0;
    }
}

void ParticleSystemQuad::setupVBOandVAO() {
    // Replaces any earlier objects, since setTotalParticles and setBatchNode call this again.
    deleteBuffers();
    GLExtensions::get().genVertexArrays(1, &_VAOname);
    GLStateCache::bindVAO(_VAOname);
    glGenBuffers(2, _buffersVBO);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Sized for _totalParticles quads, the amount postStep uploads; GL_DYNAMIC_DRAW because it is
    // rewritten every update.
    glBufferData(GL_ARRAY_BUFFER, bytes(_totalParticles, kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    // The arrays are enabled directly: they belong to this vertex array object.
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    // Recorded into the bound vertex array object, against the buffer bound to GL_ARRAY_BUFFER at
    // this moment.
    setParticleAttribPointers();

    // The element buffer binding is stored in the vertex array object while that object is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes(_totalParticles, kQuadIndexBytes), _indices,
                 GL_STATIC_DRAW);

    // The object is left before the bindings go, so that it keeps its index buffer.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::setupVBO() {
    deleteBuffers();
    // No vertex array object may be bound while the index buffer is: it would take it over.
    GLStateCache::bindVAO(0);
    glGenBuffers(2, _buffersVBO);
    // Only the buffers are created here; no attribute arrays are enabled or pointed at them.
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, bytes(_totalParticles, kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes(_totalParticles, kQuadIndexBytes), _indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::postStep() {
    // No buffer (batched or not yet set up) or no array means nothing to upload; a batched
    // emitter's quads live in the atlas.
    if (_buffersVBO[0] == 0 || _quads == nullptr) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // The whole array from offset 0, live or not. Shrinking the count only uploads less, and
    // growing rebuilds the buffer first.
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes(_totalParticles, kQuadBytes), _quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- texture ----

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    // Null gets an empty rectangle, and setTextureWithRect then passes null on to the base.
    Rect rect;
    if (texture != nullptr) {
        const Size size = texture->getContentSize();
        rect = Rect(0, 0, size.width, size.height);
    }
    setTextureWithRect(texture, rect);
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    // Same GL name: the base setter is skipped and only the coordinates are laid again.
    if (texture == nullptr || _texture == nullptr || texture->getName() != _texture->getName()) {
        ParticleSystem::setTexture(texture);
    }
    // Always runs, so a new rectangle on the same texture still takes effect.
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::updateTexCoords() {
    if (_texture != nullptr) {
        const Size size = _texture->getContentSize();
        initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
    }
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    // The rectangle is in points and the texture size in pixels. For example, at scale 2 a
    // 32-point-wide rect at x 16 on a 128-pixel texture gives left 0.25 and right 0.75.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const float x = pointRect.origin.x * scale;
    const float y = pointRect.origin.y * scale;
    const float width = pointRect.size.width * scale;
    const float height = pointRect.size.height * scale;

    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture != nullptr) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    const float left = x / wide;
    const float right = left + width / wide;
    // Image row 0 is at the top of the texture.
    const float upper = y / high;
    const float lower = upper + height / high;

    V3F_C4B_T2F_Quad* quads = nullptr;
    int start = 0;
    int count = 0;
    // Batched: the emitter's quads are the atlas slots from _atlasIndex on, cut at the atlas
    // capacity. For example, capacity 100, index 90 and 20 particles lays 10 quads.
    if (_batchNode != nullptr) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        if (atlas != nullptr && _atlasIndex >= 0) {
            quads = atlas->getQuads();
            start = _atlasIndex;
            count = static_cast<int>(std::min<ssize_t>(
                _totalParticles, std::max<ssize_t>(0, atlas->getCapacity() - _atlasIndex)));
        }
    } else {
        quads = _quads;
        // Own array: never past its allocated slots, even when _totalParticles is larger.
        count = std::min(_totalParticles, _allocatedParticles);
    }
    if (quads == nullptr) {
        return;
    }
    for (int i = start; i < start + count; ++i) {
        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = Tex2F(left, upper);
        quad.tr.texCoords = Tex2F(right, upper);
        quad.bl.texCoords = Tex2F(left, lower);
        quad.br.texCoords = Tex2F(right, lower);
    }
}

// ---- quads ----

void ParticleSystemQuad::updateQuadWithParticle(Particle* particle, const Vec2& newPosition) {
    V3F_C4B_T2F_Quad* quad = nullptr;
    if (_batchNode != nullptr) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        // The particle's atlas index is relative to the emitter's first slot; a slot outside the
        // atlas is skipped.
        const ssize_t index = static_cast<ssize_t>(_atlasIndex) + particle->atlasIndex;
        if (atlas == nullptr || index < 0 || index >= atlas->getCapacity()) {
            return;
        }
        quad = &atlas->getQuads()[index];
    } else {
        // _particleIdx is the slot of the particle being updated; its quad sits at the same
        // position.
        if (_quads == nullptr || _particleIdx < 0 || _particleIdx >= _allocatedParticles) {
            return;
        }
        quad = &_quads[_particleIdx];
    }

    const Color4F& c = particle->color;
    Color4B color;
    // Premultiplied: each channel is scaled by alpha. For example, r 1.0 with a 0.5 gives 127 for
    // red and 127 for alpha.
    if (_opacityModifyRGB) {
        color = Color4B(colourByte(c.r * c.a * 255.0f), colourByte(c.g * c.a * 255.0f),
                        colourByte(c.b * c.a * 255.0f), colourByte(c.a * 255.0f));
    } else {
        color = Color4B(colourByte(c.r * 255.0f), colourByte(c.g * 255.0f),
                        colourByte(c.b * 255.0f), colourByte(c.a * 255.0f));
    }
    // All four corners share one colour, so the quad is flat-shaded.
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    // Half the side, since the square is centred on newPosition.
    const float h = particle->size / 2.0f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation != 0.0f) {
        // Turned clockwise by the rotation in degrees.
        const float r = -particle->rotation * kDegreesToRadians;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        // Each corner is (±h, ±h) turned by r and moved to (x, y). For example, rotation 90 gives
        // cr 0 and sr -1, which puts bl at (x - h, y + h).
        quad->bl.vertices.x = -h * cr + h * sr + x;
        quad->bl.vertices.y = -h * sr - h * cr + y;
        quad->br.vertices.x = h * cr + h * sr + x;
        quad->br.vertices.y = h * sr - h * cr + y;
        quad->tr.vertices.x = h * cr - h * sr + x;
        quad->tr.vertices.y = h * sr + h * cr + y;
        quad->tl.vertices.x = -h * cr - h * sr + x;
        quad->tl.vertices.y = -h * sr + h * cr + y;
    } else {
        // Unturned: an axis-aligned square with no trigonometry.
        quad->bl.vertices.x = x - h;
        quad->bl.vertices.y = y - h;
        quad->br.vertices.x = x + h;
        quad->br.vertices.y = y - h;
        quad->tl.vertices.x = x - h;
        quad->tl.vertices.y = y + h;
        quad->tr.vertices.x = x + h;
        quad->tr.vertices.y = y + h;
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Under a batch node the node draws the quads from its atlas.
    if (_particleIdx > 0 && _texture != nullptr && _batchNode == nullptr && _quads != nullptr) {
        // Only the first _particleIdx quads of the own array go into the command.
        _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc,
                          _quads, _particleIdx, transform, flags);
        renderer->addCommand(&_quadCommand);
    }
}

// ---- capacity and batching ----

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
    // Checked before anything changes, so a refused count leaves the emitter as it was.
    if (totalParticles < 0 || totalParticles > kMaxParticles) {
        logMessage("ParticleSystemQuad: %d particles refused for %s; an emitter holds 0 to %d",
                   totalParticles, listName().c_str(), kMaxParticles);
        return;
    }

    // Only growing reallocates; an equal or smaller count keeps the arrays and buffers and just
    // lowers the count.
    if (totalParticles > _allocatedParticles) {
        const auto count = static_cast<size_t>(totalParticles);
        const size_t particlesSize = count * sizeof(Particle);
        const size_t quadsSize = count * kQuadBytes;
        const size_t indicesSize = count * kQuadIndexBytes;
        // All three arrays are resized before any result is checked.
        auto* particlesNew = static_cast<Particle*>(std::realloc(_particles, particlesSize));
        auto* quadsNew = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, quadsSize));
        auto* indicesNew = static_cast<GLushort*>(std::realloc(_indices, indicesSize));
        // An array that moved is kept even when another failed: the old block is gone.
        if (particlesNew != nullptr) {
            _particles = particlesNew;
        }
        if (quadsNew != nullptr) {
            _quads = quadsNew;
        }
        if (indicesNew != nullptr) {
            _indices = indicesNew;
        }
        // The counts stay as they were, so nothing reads past an array that failed to grow.
        if (particlesNew == nullptr || quadsNew == nullptr || indicesNew == nullptr) {
            logMessage("ParticleSystemQuad: no memory for %d particles of %s", totalParticles,
                       listName().c_str());
            return;
        }
        // Zeroed whole: the live particles are dropped rather than carried into the larger arrays.
        std::memset(static_cast<void*>(_particles), 0, particlesSize);
        std::memset(static_cast<void*>(_quads), 0, quadsSize);
        std::memset(_indices, 0, indicesSize);
        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;

        if (_batchNode != nullptr) {
            // Batched: each particle's atlas slot is its own index, relative to the emitter's
            // first slot.
            for (int i = 0; i < _totalParticles; ++i) {
                _particles[i].atlasIndex = static_cast<uint32_t>(i);
            }
        }
        // Indices, then buffers, then texture coordinates, because the buffers upload the freshly
        // filled indices and the coordinates go into the new quads.
        initIndices();
        if (GLStateCache::supportsVAO()) {
            setupVBOandVAO();
        } else {
            setupVBO();
        }
        updateTexCoords();
    } else {
        _totalParticles = totalParticles;
    }

    // Emits the full count over one life; for example, 100 particles with life 2 gives 50 per
    // second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    // Emission restarts at the new rate.
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    // Same node: nothing to move.
    if (_batchNode == batchNode) {
        return;
    }
    ParticleBatchNode* oldBatch = _batchNode;
    // The base setter runs first, so the steps below already see the new _batchNode.
    ParticleSystem::setBatchNode(batchNode);

    // Moving from one batch node to another runs only the base setter.
    if (batchNode == nullptr) {
        // Drawing itself again: own arrays, the batch node's texture, own buffers.
        allocMemory();
        initIndices();
        // Takes the texture the batch node drew with, and lays its coordinates into the fresh own
        // quads.
        setTexture(oldBatch != nullptr ? oldBatch->getTexture() : nullptr);
        if (GLStateCache::supportsVAO()) {
            setupVBOandVAO();
        } else {
            setupVBO();
        }
    } else if (oldBatch == nullptr) {
        // The quads drawn so far move into the batch node's atlas; the own arrays go.
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        // Copied only when every slot from _atlasIndex to _atlasIndex + _totalParticles fits in
        // the atlas.
        if (atlas != nullptr && _quads != nullptr && _atlasIndex >= 0 &&
            _atlasIndex + static_cast<ssize_t>(_totalParticles) <= atlas->getCapacity()) {
            std::memcpy(static_cast<void*>(&atlas->getQuads()[_atlasIndex]), _quads,
                        static_cast<size_t>(_totalParticles) * kQuadBytes);
        }
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        // Without buffers postStep returns early, and draw queues nothing while batched.
        deleteBuffers();
    }
}

}  // namespace engine
