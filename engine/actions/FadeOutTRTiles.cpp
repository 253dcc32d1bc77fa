/*
 * Rewrites every tile of a tiled grid at each update from the value testFunc gives it. Exactly 0
 * collapses the tile, a value between 0 and 1 shrinks it through transformTile, and anything else
 * copies its original vertices back. Subclasses change only testFunc and transformTile; the update
 * loop and the on/off helpers are shared. Nothing happens until a tiled grid is present.
 */
#include "engine/actions/FadeOutTRTiles.h"

#include <cmath>
#include <cstring>
#include <new>

namespace engine {

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize) {
    auto* action = new (std::nothrow) FadeOutTRTiles();
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, gridSize));
}

FadeOutTRTiles* FadeOutTRTiles::clone() const {
    return create(_duration, _gridSize);
}

void FadeOutTRTiles::update(float time) {
    if (_tiledGrid == nullptr) {
        return;
    }
    // Sizes are truncated to whole tiles.
    const int width = static_cast<int>(_gridSize.width);
    const int height = static_cast<int>(_gridSize.height);
    // Tiles are visited in tile-number order, x * grid height + y, so the 12 floats of each
    // follow those of the one before; switching a tile on or off is a plain copy there.
    GLfloat* vertices = _tiledGrid->getVertices();
    const GLfloat* original = _tiledGrid->getOriginalVertices();
    std::size_t index = 0;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y, index += 12) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            const float distance = testFunc(pos, time);
            // Exactly 0 sets all twelve floats of the tile to zero.
            if (distance == 0.0f) {
                std::memset(vertices + index, 0, sizeof(Quad3));
            } else if (distance > 0.0f && distance < 1.0f) {
                // transformTile finds the tile through floatIndex itself, not through the running
                // index.
                transformTile(pos, distance);
            } else {
                std::memcpy(vertices + index, original + index, sizeof(Quad3));
            }
        }
    }
}

float FadeOutTRTiles::testFunc(const Vec2& pos, float time) {
    // On a 4 x 4 grid at t = 0.5, n = 4: tile (1, 1) gives (2/4)^6 ≈ 0.016 and shrinks, (3, 3)
    // gives about 11.4 and stays whole, and (0, 0) gives 0 and is gone.
    const float n = time * _gridSize.width + time * _gridSize.height;
    // At t = 0 every tile is whole.
    if (n == 0.0f) {
        return 1.0f;
    }
    return std::pow((pos.x + pos.y) / n, 6.0f);
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance) {
    if (_tiledGrid == nullptr) {
        return;
    }
    const int index = _tiledGrid->floatIndex(pos);
    if (index < 0) {
        return;
    }
    const Vec2& step = _tiledGrid->getStep();
    // With distance 0.25 and a step of 40, shrink is 0.375 and each side moves in 15, leaving 10
    // of the 40.
    const float shrink = (1.0f - distance) * 0.5f;
    const float sx = step.x * shrink;
    const float sy = step.y * shrink;

    // Corners bottom-left, bottom-right, top-left, top-right, each (x, y, z).
    const GLfloat* o = _tiledGrid->getOriginalVertices() + index;
    GLfloat* v = _tiledGrid->getVertices() + index;
    // Left corners move right, right corners move left, bottom corners move up and top corners
    // move down; z is copied unchanged.
    v[0] = o[0] + sx;
    v[1] = o[1] + sy;
    v[2] = o[2];
    v[3] = o[3] - sx;
    v[4] = o[4] + sy;
    v[5] = o[5];
    v[6] = o[6] + sx;
    v[7] = o[7] - sy;
    v[8] = o[8];
    v[9] = o[9] - sx;
    v[10] = o[10] - sy;
    v[11] = o[11];
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos) {
    if (_tiledGrid == nullptr) {
        return;
    }
    const int index = _tiledGrid->floatIndex(pos);
    // A negative index leaves the vertices untouched.
    if (index >= 0) {
        std::memcpy(_tiledGrid->getVertices() + index, _tiledGrid->getOriginalVertices() + index,
                    sizeof(Quad3));
    }
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos) {
    if (_tiledGrid == nullptr) {
        return;
    }
    const int index = _tiledGrid->floatIndex(pos);
    if (index >= 0) {
        std::memset(_tiledGrid->getVertices() + index, 0, sizeof(Quad3));
    }
}

}  // namespace engine
