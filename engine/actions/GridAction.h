#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Size.h"

namespace engine {

class GridBase;
class NodeGrid;

/// A timed action that installs a grid on its node grid when it starts and works on the grid's
/// mesh as time passes. A target that is no node grid, or a grid that cannot be made, is logged
/// once; the action then runs its time without touching anything.
class GridAction : public ActionInterval {
public:
    bool initWithDuration(float duration, const Size& gridSize);

    /// A new grid for this action; null here.
    virtual GridBase* getGrid();

    /// Null here: each concrete grid action clones itself.
    GridAction* clone() const override;
    /// A clone of this action played backwards in time.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;

    const Size& getGridSize() const { return _gridSize; }

protected:
    GridAction();

    Size _gridSize;
    NodeGrid* _gridNodeTarget;
};

}  // namespace engine
