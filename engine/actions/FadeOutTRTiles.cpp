#include "engine/actions/FadeOutTRTiles.h"

#include <cmath>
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
    const int width = static_cast<int>(_gridSize.width);
    const int height = static_cast<int>(_gridSize.height);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            const float distance = testFunc(pos, time);
            if (distance == 0.0f) {
                turnOffTile(pos);
            } else if (distance > 0.0f && distance < 1.0f) {
                transformTile(pos, distance);
            } else {
                turnOnTile(pos);
            }
        }
    }
}

float FadeOutTRTiles::testFunc(const Vec2& pos, float time) {
    const float n = time * _gridSize.width + time * _gridSize.height;
    if (n == 0.0f) {
        return 1.0f;
    }
    return std::pow((pos.x + pos.y) / n, 6.0f);
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance) {
    Quad3 coords = getOriginalTile(pos);
    const Vec2& step = _tiledGrid->getStep();
    const float shrink = (1.0f - distance) * 0.5f;
    const float sx = step.x * shrink;
    const float sy = step.y * shrink;

    coords.bl.x += sx;
    coords.bl.y += sy;
    coords.br.x -= sx;
    coords.br.y += sy;
    coords.tl.x += sx;
    coords.tl.y -= sy;
    coords.tr.x -= sx;
    coords.tr.y -= sy;
    setTile(pos, coords);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos) {
    setTile(pos, getOriginalTile(pos));
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos) {
    setTile(pos, Quad3());
}

}  // namespace engine
