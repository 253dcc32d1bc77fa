/*
 * Keeps the top-right fade's per-tile update and flips its test to ((1 - t)(w + h) / (x + y))^6,
 * so tiles far from the origin shrink first.
 */
#include "engine/actions/FadeOutBLTiles.h"

#include <cmath>
#include <new>

namespace engine {

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize) {
    auto* action = new (std::nothrow) FadeOutBLTiles();
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, gridSize));
}

FadeOutBLTiles* FadeOutBLTiles::clone() const {
    return create(_duration, _gridSize);
}

float FadeOutBLTiles::testFunc(const Vec2& pos, float time) {
    const float n = pos.x + pos.y;
    // Tile (0, 0) would divide by zero; it stays whole at every time.
    if (n == 0.0f) {
        return 1.0f;
    }
    return std::pow(((1.0f - time) * _gridSize.width + (1.0f - time) * _gridSize.height) / n, 6.0f);
}

}  // namespace engine
