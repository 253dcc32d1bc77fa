/*
 * Keeps a CPU array of quads and its GL copy for one texture. Callers change the array through
 * updateQuad, insertQuad, removeQuadAtIndex or getQuads, and each of these marks it dirty.
 * drawNumberOfQuads uploads only when dirty and then issues one indexed draw. initWithTexture must
 * run first: it allocates both arrays, fills the index array and creates the buffers, through a
 * vertex array object when the platform has them. resizeCapacity reallocates both arrays and
 * resends both buffers whole, sizing them to the new capacity.
 */
#include "engine/renderer/TextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/StringUtils.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/VertexLayout.h"

namespace engine {

namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
// Six 16-bit indices per quad make two triangles in 12 bytes, so a capacity of 100 quads needs
// 1200 index bytes.
constexpr size_t kQuadIndexBytes = 6 * sizeof(GLushort);

// Byte size of count elements; callers pass only counts already held at 0 or more.
GLsizeiptr bytes(ssize_t count, size_t each) {
    return static_cast<GLsizeiptr>(static_cast<size_t>(count) * each);
}

}  // namespace

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas() {
    std::free(_quads);
    std::free(_indices);
    // The delete is skipped only when neither buffer was ever generated.
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) {
        glDeleteBuffers(2, _buffersVBO);
    }
    if (_VAOname != 0) {
        GLExtensions::get().deleteVertexArrays(1, &_VAOname);
        // Deleting a bound vertex array object makes GL fall back to 0, and binding 0 through
        // GLStateCache keeps the binding it tracks at that value.
        GLStateCache::bindVAO(0);
    }
}

std::string TextureAtlas::getDescription() const {
    return formatString("<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (capacity < 0 || capacity > kMaxCapacity) {
        logMessage("TextureAtlas: a capacity of %zd quads is outside 0 to %zd", capacity,
                   kMaxCapacity);
        return false;
    }
    // The range is checked first, so a rejected capacity leaves the atlas as it was.
    _totalQuads = 0;
    _capacity = capacity;
    setTexture(texture);

    // A capacity of 0 allocates nothing, and the buffers below get zero bytes.
    if (capacity > 0) {
        // calloc zero-fills, so a quad that is never written holds zeroed vertices.
        _quads =
            static_cast<V3F_C4B_T2F_Quad*>(std::calloc(static_cast<size_t>(capacity), kQuadBytes));
        _indices =
            static_cast<GLushort*>(std::calloc(static_cast<size_t>(capacity), kQuadIndexBytes));
        // On failure the atlas is left with capacity 0, no arrays and no texture, and no GL
        // objects are created.
        if (_quads == nullptr || _indices == nullptr) {
            logMessage("TextureAtlas: no memory for %zd quads", capacity);
            freeArrays();
            setTexture(nullptr);
            return false;
        }
    }
    setupIndices();

    // With vertex array objects the attribute setup is recorded once here; without them
    // drawNumberOfQuads repeats it on every draw.
    if (GLStateCache::supportsVAO()) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    _texture = texture;
}

// The caller may write through the pointer at any time, so the atlas assumes a change and the next
// draw uploads again.
V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
    _dirty = true;
    return _quads;
}

void TextureAtlas::setupIndices() {
    fillQuadIndices(_indices, static_cast<int>(_capacity));
}

void TextureAtlas::setupVBOandVAO() {
    GLExtensions::get().genVertexArrays(1, &_VAOname);
    GLStateCache::bindVAO(_VAOname);
    glGenBuffers(2, _buffersVBO);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, bytes(_capacity, kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    // The arrays are enabled directly: they belong to this vertex array object.
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setV3F_C4B_T2FAttribPointers();

    // The element array binding is part of the vertex array object's state, so binding it while
    // the object is bound stores the index buffer in that object.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes(_capacity, kQuadIndexBytes), _indices,
                 GL_STATIC_DRAW);

    // The object is left before the bindings go, so that it keeps its index buffer.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// There is no vertex array object here: the buffers get their data now, and each draw binds them
// and sets the attributes itself.
void TextureAtlas::setupVBO() {
    glGenBuffers(2, _buffersVBO);
    mapBuffers();
}

void TextureAtlas::mapBuffers() {
    // Unbinding any vertex array object first keeps the element array bind below from replacing
    // the index buffer stored in the atlas's object.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // glBufferData reallocates each buffer to the current capacity, and resizeCapacity relies on
    // this after changing it.
    glBufferData(GL_ARRAY_BUFFER, bytes(_capacity, kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes(_capacity, kQuadIndexBytes), _indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The GL buffers and the texture are left untouched; initWithTexture releases the texture itself
// when it needs to.
void TextureAtlas::freeArrays() {
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    _totalQuads = 0;
    _capacity = 0;
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (quad == nullptr || index < 0 || index >= _capacity) {
        logMessage("TextureAtlas: quad %zd not written, the capacity is %zd", index, _capacity);
        return;
    }
    // Writing past the quads in use extends them. With 3 in use, writing index 7 makes 8 in use,
    // and quads 3 to 6 keep whatever the array held.
    _totalQuads = std::max(index + 1, _totalQuads);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (quad == nullptr || index < 0 || index >= _capacity || _totalQuads >= _capacity) {
        logMessage("TextureAtlas: quad %zd not inserted, %zd of %zd quads are in use", index,
                   _totalQuads, _capacity);
        return;
    }
    // With 5 in use and index 2, remaining is 3. memmove, which allows overlap, shifts quads 2 to
    // 4 up to 3 to 5 before the new quad lands at 2.
    const ssize_t remaining = _totalQuads - index;
    if (remaining > 0) {
        std::memmove(_quads + index + 1, _quads + index,
                     static_cast<size_t>(remaining) * kQuadBytes);
    }
    ++_totalQuads;
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    if (index < 0 || index >= _totalQuads) {
        logMessage("TextureAtlas: quad %zd not removed, %zd quads are in use", index, _totalQuads);
        return;
    }
    // With 5 in use and index 1, quads 2 to 4 move down to 1 to 3. The old last slot keeps a copy
    // that is no longer counted.
    const ssize_t remaining = _totalQuads - 1 - index;
    if (remaining > 0) {
        std::memmove(_quads + index, _quads + index + 1,
                     static_cast<size_t>(remaining) * kQuadBytes);
    }
    --_totalQuads;
    _dirty = true;
}

// Only the count changes; the array and the dirty flag stay as they are.
void TextureAtlas::removeAllQuads() {
    _totalQuads = 0;
}

// amount may be negative, and the new total must stay within 0 to the capacity. The count changes
// without marking the atlas dirty.
void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) {
    const ssize_t total = _totalQuads + amount;
    if (total < 0 || total > _capacity) {
        logMessage("TextureAtlas: %zd quads cannot be in use, the capacity is %zd", total,
                   _capacity);
        return;
    }
    _totalQuads = total;
}

bool TextureAtlas::resizeCapacity(ssize_t newCapacity) {
    if (newCapacity < 0 || newCapacity > kMaxCapacity) {
        logMessage("TextureAtlas: a capacity of %zd quads is outside 0 to %zd", newCapacity,
                   kMaxCapacity);
        return false;
    }
    // An unchanged capacity returns before any reallocation or upload.
    if (newCapacity == _capacity) {
        return true;
    }
    const ssize_t oldCapacity = _capacity;
    // Shrinking drops quads from the end: 8 in use with a new capacity of 5 leaves 5.
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    if (newCapacity == 0) {
        // An empty atlas holds no arrays at all.
        freeArrays();
    } else {
        const auto count = static_cast<size_t>(newCapacity);
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, count * kQuadBytes));
        if (quads == nullptr) {
            // The old block is still ours.
            logMessage("TextureAtlas: no memory for %zd quads", newCapacity);
            freeArrays();
            return false;
        }
        _quads = quads;
        // By now _quads points at the resized block, so freeArrays releases that block together
        // with the old index block.
        auto* indices = static_cast<GLushort*>(std::realloc(_indices, count * kQuadIndexBytes));
        if (indices == nullptr) {
            logMessage("TextureAtlas: no memory for the indices of %zd quads", newCapacity);
            freeArrays();
            return false;
        }
        _indices = indices;
        // realloc leaves grown space unset. Zeroing it matches the calloc in initWithTexture, and
        // the indices are rebuilt below.
        if (newCapacity > oldCapacity) {
            std::memset(static_cast<void*>(_quads + oldCapacity), 0,
                        static_cast<size_t>(newCapacity - oldCapacity) * kQuadBytes);
        }
    }

    // The index array is rebuilt for the whole new capacity, and mapBuffers resends both arrays,
    // resizing both buffers.
    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() {
    drawNumberOfQuads(_totalQuads, 0);
}

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start) {
    if (numberOfQuads == 0) {
        return;
    }
    // The range is checked against the capacity, not against the quads in use, so quads past those
    // in use can be drawn.
    if (numberOfQuads < 0 || start < 0 || start + numberOfQuads > _capacity) {
        logMessage("TextureAtlas: quads %zd to %zd not drawn, the capacity is %zd", start,
                   start + numberOfQuads - 1, _capacity);
        return;
    }

    GLStateCache::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);

    // Six indices per quad. The byte offset is start times 12, so start 3 reads from byte 36, the
    // 19th index.
    const auto indexCount = static_cast<GLsizei>(numberOfQuads * 6);
    const auto* firstIndex =
        reinterpret_cast<const GLvoid*>(static_cast<size_t>(start) * kQuadIndexBytes);
    if (_VAOname != 0) {
        // The upload runs once per change, however many draws follow it.
        if (_dirty) {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            uploadVerticesMapped(bytes(_capacity, kQuadBytes), _quads,
                                 bytes(_totalQuads, kQuadBytes));
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GLStateCache::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            // Only the quads in use are sent, into the storage that mapBuffers sized for the whole
            // capacity.
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes(_totalQuads, kQuadBytes), _quads);
            _dirty = false;
        }
        // Attributes are enabled and pointed at the buffer on every draw, since no vertex array
        // object keeps them.
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setV3F_C4B_T2FAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // The renderer counts one batch and counts the indices as vertices, so 10 quads add 60.
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<unsigned int>(indexCount));
    }
}

}  // namespace engine
