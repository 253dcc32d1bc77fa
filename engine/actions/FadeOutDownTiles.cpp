/*
 * Tests each row as (height * (1 - t) / y)^6: at t = 0.5 on four rows, row 3 gives about 0.088 and
 * shrinks, while row 1 gives 64 and stays whole.
 */
#include "engine/actions/FadeOutDownTiles.h"

#include <cmath>
#include <new>

namespace engine {

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize) {
    auto* action = new (std::nothrow) FadeOutDownTiles();
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, gridSize));
}

FadeOutDownTiles* FadeOutDownTiles::clone() const {
    return create(_duration, _gridSize);
}

float FadeOutDownTiles::testFunc(const Vec2& pos, float time) {
    // Row 0 would divide by zero; it stays whole.
    if (pos.y == 0.0f) {
        return 1.0f;
    }
    return std::pow(_gridSize.height * (1.0f - time) / pos.y, 6.0f);
}

}  // namespace engine
