#include "engine/actions/FadeOutUpTiles.h"

#include <cmath>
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
    if (n == 0.0f) {
        return 1.0f;
    }
    return std::pow(pos.y / n, 6.0f);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance) {
    Quad3 coords = getOriginalTile(pos);
    const float sy = _tiledGrid->getStep().y * (1.0f - distance) * 0.5f;

    coords.bl.y += sy;
    coords.br.y += sy;
    coords.tl.y -= sy;
    coords.tr.y -= sy;
    setTile(pos, coords);
}

}  // namespace engine
