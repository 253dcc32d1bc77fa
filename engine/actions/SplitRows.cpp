/*
 * A tiled grid action that cuts the picture into a single column of rows and moves each row
 * sideways in step with time. Setup asks for a grid of one tile by rows. Starting caches the
 * window size in pixels. Each update rebuilds every row from its original tile, so offsets never
 * pile up from frame to frame.
 */
#include "engine/actions/SplitRows.h"

#include <new>

#include "engine/core/Director.h"

namespace engine {

SplitRows* SplitRows::create(float duration, uint32_t rows) {
    auto* action = new (std::nothrow) SplitRows();
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, rows));
}

bool SplitRows::initWithDuration(float duration, uint32_t rows) {
    _rows = rows;
    return TiledGrid3DAction::initWithDuration(duration, Size(1.0f, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const {
    return create(_duration, _rows);
}

void SplitRows::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float time) {
    // Without a matching tile grid there are no tiles to move, so the loop is skipped.
    if (_tiledGrid == nullptr) {
        return;
    }
    const auto height = static_cast<uint32_t>(_gridSize.height);
    for (uint32_t j = 0; j < height; ++j) {
        const Vec2 pos(0.0f, static_cast<float>(j));
        Quad3 coords = getOriginalTile(pos);
        // Example: with a window 800 pixels wide at time 0.25, row 0 moves 200 pixels left and row
        // 1 moves 200 right.
        const float direction = (j % 2 == 0) ? -1.0f : 1.0f;
        const float dx = direction * _winSize.width * time;
        coords.bl.x += dx;
        coords.br.x += dx;
        coords.tl.x += dx;
        coords.tr.x += dx;
        setTile(pos, coords);
    }
}

}  // namespace engine
