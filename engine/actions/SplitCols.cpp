/*
 * A tiled grid action that cuts the picture into a single row of columns and moves each column
 * vertically in step with time. Setup asks for a grid of cols by one tile. Starting caches the
 * window size in pixels. Each update rebuilds every column from its original tile, so offsets
 * never pile up from frame to frame.
 */
#include "engine/actions/SplitCols.h"

#include <new>

#include "engine/core/Director.h"

namespace engine {

SplitCols* SplitCols::create(float duration, uint32_t cols) {
    auto* action = new (std::nothrow) SplitCols();
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, cols));
}

bool SplitCols::initWithDuration(float duration, uint32_t cols) {
    _cols = cols;
    return TiledGrid3DAction::initWithDuration(duration, Size(static_cast<float>(cols), 1.0f));
}

SplitCols* SplitCols::clone() const {
    return create(_duration, _cols);
}

void SplitCols::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float time) {
    // Without a matching tile grid there are no tiles to move, so the loop is skipped.
    if (_tiledGrid == nullptr) {
        return;
    }
    const auto width = static_cast<uint32_t>(_gridSize.width);
    for (uint32_t i = 0; i < width; ++i) {
        const Vec2 pos(static_cast<float>(i), 0.0f);
        Quad3 coords = getOriginalTile(pos);
        // Example: with a window 600 pixels high at time 0.5, column 0 drops by 300 pixels and
        // column 1 rises by 300.
        const float direction = (i % 2 == 0) ? -1.0f : 1.0f;
        const float dy = direction * _winSize.height * time;
        coords.bl.y += dy;
        coords.br.y += dy;
        coords.tl.y += dy;
        coords.tr.y += dy;
        setTile(pos, coords);
    }
}

}  // namespace engine
