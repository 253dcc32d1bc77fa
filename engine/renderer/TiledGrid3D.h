#pragma once

#include <GLES2/gl2.h>

#include <cstring>

#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/GridBase.h"

namespace engine {

/// The four corners of a tile: bottom-left, bottom-right, top-left, top-right.
struct Quad3 {
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};

/// A grid of separate tiles, each a quad of its own that can move, shrink or vanish alone. Tile
/// (x, y) counts x across and y up and is tile number x * grid height + y.
class TiledGrid3D : public GridBase {
public:
    /// Null (with a log line) when the grid cannot be made; see GridBase::initWithSize.
    static TiledGrid3D* create(const Size& gridSize);

    ~TiledGrid3D() override;

    /// Draws every tile in one call.
    void blit() override;
    void reuse() override;
    bool calculateVertexPoints() override;

    // Inline: the tile actions call these for every tile of every frame.

    /// Writes the tile's corners; a position outside the grid is ignored.
    void setTile(const Vec2& pos, const Quad3& coords) {
        const int index = floatIndex(pos);
        if (index >= 0) {
            std::memcpy(_vertices + index, &coords, sizeof(Quad3));
        }
    }
    /// The tile's corners as the grid was built; zeros outside the grid.
    Quad3 getOriginalTile(const Vec2& pos) const { return tileAt(_originalVertices, pos); }
    /// The tile's corners as they stand; zeros outside the grid.
    Quad3 getTile(const Vec2& pos) const { return tileAt(_vertices, pos); }

    /// The first of the tile's 12 floats, or -1 outside the grid.
    int floatIndex(const Vec2& pos) const {
        // Negated tests, so that a position that is not a number lands outside too.
        if (!(pos.x >= 0.0f && pos.y >= 0.0f && pos.x < _gridSize.width &&
              pos.y < _gridSize.height)) {
            return -1;
        }
        return static_cast<int>((pos.y + _gridSize.height * pos.x) * 12);
    }
    /// The 12 floats of every tile, in tile-number order; tile k starts at float 12 k.
    GLfloat* getVertices() { return _vertices; }
    const GLfloat* getVertices() const { return _vertices; }
    const GLfloat* getOriginalVertices() const { return _originalVertices; }
    const GLfloat* getTexCoordinates() const { return _texCoordinates; }
    const GLushort* getIndices() const { return _indices; }
    /// Tiles in the mesh.
    int getTileCount() const { return _tileCount; }

protected:
    TiledGrid3D();

    Quad3 tileAt(const GLfloat* block, const Vec2& pos) const {
        Quad3 quad;
        const int index = floatIndex(pos);
        if (index >= 0) {
            std::memcpy(static_cast<void*>(&quad), block + index, sizeof(Quad3));
        }
        return quad;
    }
    void freeBlocks();

    GLfloat* _texCoordinates;
    GLfloat* _vertices;
    GLfloat* _originalVertices;
    GLushort* _indices;
    int _tileCount;
};

}  // namespace engine
