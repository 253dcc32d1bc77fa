/*
 * Builds and draws a mesh of separate tiles over a texture. calculateVertexPoints allocates and
 * fills four client-memory blocks: current corners, original corners, texture coordinates and
 * indices. Tile actions move corners in the current block through the header's inline accessors,
 * and blit draws that block each frame. reuse copies the current corners over the originals while
 * the reuse count lasts, and freeBlocks releases all four blocks from the destructor and before
 * each rebuild.
 */
#include "engine/renderer/TiledGrid3D.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "engine/core/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

// setTile and tileAt memcpy a Quad3 to or from 12 consecutive floats, which is valid only while
// the struct is exactly those floats and copies bytewise.
static_assert(sizeof(Quad3) == 12 * sizeof(GLfloat) && std::is_trivially_copyable<Quad3>::value,
              "a tile quad is the 12 floats of a tile");

TiledGrid3D::TiledGrid3D()
    : _texCoordinates(nullptr),
      _vertices(nullptr),
      _originalVertices(nullptr),
      _indices(nullptr),
      _tileCount(0) {}

TiledGrid3D::~TiledGrid3D() {
    freeBlocks();
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize) {
    auto* grid = new (std::nothrow) TiledGrid3D();
    // Short-circuit: initWithSize runs only on a grid that was allocated, and a failure of either
    // step makes the condition false.
    return autoreleasedOrNull(grid, grid != nullptr && grid->initWithSize(gridSize));
}

void TiledGrid3D::freeBlocks() {
    std::free(_texCoordinates);
    std::free(_vertices);
    std::free(_originalVertices);
    std::free(_indices);
    // Nulling and zeroing let this run again without freeing twice, since std::free of null does
    // nothing.
    _texCoordinates = nullptr;
    _vertices = nullptr;
    _originalVertices = nullptr;
    _indices = nullptr;
    _tileCount = 0;
}

bool TiledGrid3D::calculateVertexPoints() {
    const auto width = static_cast<float>(_texture->getPixelsWide());
    const auto height = static_cast<float>(_texture->getPixelsHigh());
    const float imageH = _texture->getContentSizeInPixels().height;

    const int gridWidth = static_cast<int>(_gridSize.width);
    const int gridHeight = static_cast<int>(_gridSize.height);
    const int count = gridWidth * gridHeight;

    freeBlocks();
    const auto tiles = static_cast<std::size_t>(count);
    _vertices = static_cast<GLfloat*>(std::malloc(tiles * 12 * sizeof(GLfloat)));
    _originalVertices = static_cast<GLfloat*>(std::malloc(tiles * 12 * sizeof(GLfloat)));
    _texCoordinates = static_cast<GLfloat*>(std::malloc(tiles * 8 * sizeof(GLfloat)));
    _indices = static_cast<GLushort*>(std::malloc(tiles * 6 * sizeof(GLushort)));
    // After a partial allocation all blocks are freed and the tile count stays zero, so blit draws
    // nothing.
    if (_vertices == nullptr || _originalVertices == nullptr || _texCoordinates == nullptr ||
        _indices == nullptr) {
        freeBlocks();
        return false;
    }
    _tileCount = count;

    GLfloat* vertex = _vertices;
    GLfloat* texCoord = _texCoordinates;
    // With x outer and y inner, tile (x, y) is number x × grid height + y, as floatIndex assumes.
    // In a 3 × 2 grid with step (10, 20), tile (1, 1) is number 3, takes floats 36 to 47, and
    // spans x 10–20 and y 20–40.
    for (int x = 0; x < gridWidth; ++x) {
        for (int y = 0; y < gridHeight; ++y) {
            const float x1 = x * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = y * _step.y;
            const float y2 = y1 + _step.y;

            const GLfloat corners[12] = {x1, y1, 0, x2, y1, 0, x1, y2, 0, x2, y2, 0};
            std::memcpy(vertex, corners, sizeof(corners));
            vertex += 12;

            float newY1 = y1;
            float newY2 = y2;
            // When flipped, v is measured down from the content height: with content height 64, a
            // tile from y 0 to 16 samples 64 to 48 before division.
            if (_isTextureFlipped) {
                newY1 = imageH - y1;
                newY2 = imageH - y2;
            }
            const GLfloat coords[8] = {x1 / width, newY1 / height, x2 / width, newY1 / height,
                                       x1 / width, newY2 / height, x2 / width, newY2 / height};
            std::memcpy(texCoord, coords, sizeof(coords));
            texCoord += 8;
        }
    }

    // Each tile is drawn as triangles (bl, br, tl) and (br, tl, tr) over its own four vertices, so
    // no two tiles share a vertex.
    for (int i = 0; i < count; ++i) {
        const auto first = static_cast<GLushort>(i * 4);
        GLushort* index = _indices + i * 6;
        index[0] = first;
        index[1] = static_cast<GLushort>(first + 1);
        index[2] = static_cast<GLushort>(first + 2);
        index[3] = static_cast<GLushort>(first + 1);
        index[4] = static_cast<GLushort>(first + 2);
        index[5] = static_cast<GLushort>(first + 3);
    }

    std::memcpy(_originalVertices, _vertices, tiles * 12 * sizeof(GLfloat));
    return true;
}

void TiledGrid3D::blit() {
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltinsWithDirectorModelView();

    // The mesh comes from client memory: no vertex array object or buffer may be bound.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                      GLStateCache::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // Stride 0 reads tightly packed arrays: 3 floats per position and 2 per texture coordinate.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                          _texCoordinates);

    const int n = _tileCount;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, _indices);
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<unsigned int>(n * 6));
    }
}

void TiledGrid3D::reuse() {
    // The moved corners become the new originals, so the next tile effect starts from the shape
    // the last one left; each call uses up one count.
    if (_reuseGrid > 0) {
        std::memcpy(_originalVertices, _vertices,
                    static_cast<std::size_t>(_tileCount) * 12 * sizeof(GLfloat));
        --_reuseGrid;
    }
}

}  // namespace engine
