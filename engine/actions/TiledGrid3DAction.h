#pragma once

#include "engine/actions/GridAction.h"
#include "engine/core/RefPtr.h"
#include "engine/math/Vec2.h"
#include "engine/renderer/TiledGrid3D.h"

namespace engine {

/// A grid action over separate tiles.
class TiledGrid3DAction : public GridAction {
public:
    /// A new tile grid of the action's grid size.
    GridBase* getGrid() override;
    /// The grid-action start; then the target's tile grid is held for the updates.
    void startWithTarget(Node* target) override;

    /// The tile as the grid was built; zeros without a grid.
    Quad3 getOriginalTile(const Vec2& position) const {
        return _tiledGrid != nullptr ? _tiledGrid->getOriginalTile(position) : Quad3();
    }
    /// Writes the tile; nothing without a grid.
    void setTile(const Vec2& position, const Quad3& coords) {
        if (_tiledGrid != nullptr) {
            _tiledGrid->setTile(position, coords);
        }
    }

protected:
    TiledGrid3DAction() = default;

    /// The tile grid this action works on, retained from its start: the target's grid when it
    /// is a tile grid of this action's size, else null (no grid node, a grid that could not be
    /// made, or another grid kept for reuse), so that updates never reach past the tiles there
    /// are.
    RefPtr<TiledGrid3D> _tiledGrid;
};

}  // namespace engine
