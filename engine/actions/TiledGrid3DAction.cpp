/*
 * Builds tile grids of the action's size and, at start, keeps the target's existing grid only when
 * it is a tile grid whose width and height both match.
 */
#include "engine/actions/TiledGrid3DAction.h"

#include "engine/scene/NodeGrid.h"

namespace engine {

GridBase* TiledGrid3DAction::getGrid() {
    return TiledGrid3D::create(_gridSize);
}

void TiledGrid3DAction::startWithTarget(Node* target) {
    GridAction::startWithTarget(target);

    TiledGrid3D* grid = nullptr;
    if (_gridNodeTarget != nullptr) {
        // A grid of another kind gives null here.
        grid = dynamic_cast<TiledGrid3D*>(_gridNodeTarget->getGrid());
        if (grid != nullptr && (grid->getGridSize().width != _gridSize.width ||
                                grid->getGridSize().height != _gridSize.height)) {
            grid = nullptr;
        }
    }
    _tiledGrid = grid;
}

}  // namespace engine
