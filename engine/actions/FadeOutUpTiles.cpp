/*
 * Fades rows from the bottom up with the test (y / (t * height))^6 and shrinks the tiles
 * vertically only. On four rows at t = 0.5, row 0 is gone, row 1 gives about 0.016 and shrinks,
 * and row 3 gives about 11.4 and stays whole.
 */
#include "engine/actions/FadeOutUpTiles.h"

#include <cmath>
#include <cstring>
#include <new>

namespace engine {

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize) {
    auto* action = new (std::nothrow) FadeOutUpTiles();
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, gridSize));
}

FadeOutUpTiles* FadeOutUpTiles::clone() const {
    return create(_duration, _gridSize);
}

float FadeOutUpTiles::testFunc(const Vec2& pos, float time) {
    const float n = time * _gridSize.height;
    // At t = 0 every tile is whole.
    if (n == 0.0f) {
        return 1.0f;
    }
    return std::pow(pos.y / n, 6.0f);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance) {
    if (_tiledGrid == nullptr) {
        return;
    }
    const int index = _tiledGrid->floatIndex(pos);
    if (index < 0) {
        return;
    }
    const float sy = _tiledGrid->getStep().y * (1.0f - distance) * 0.5f;

    // The bottom corners move up, the top ones down; x and z stay.
    const GLfloat* o = _tiledGrid->getOriginalVertices() + index;
    GLfloat* v = _tiledGrid->getVertices() + index;
    // Starting from the original tile means y moves from its original value each update and never
    // builds on the last one.
    std::memcpy(v, o, sizeof(Quad3));
    v[1] += sy;
    v[4] += sy;
    v[7] -= sy;
    v[10] -= sy;
}

}  // namespace engine
