/*
 * Holds the base of grid effects: init stores the grid size, and start attaches the grid that
 * getGrid supplies to a grid node. Here getGrid and clone give null, so a subclass must supply
 * both. reverse wraps the action in a time reversal.
 */
#include "engine/actions/GridAction.h"

#include "engine/actions/ReverseTime.h"
#include "engine/core/Log.h"
#include "engine/renderer/GridBase.h"
#include "engine/scene/NodeGrid.h"

namespace engine {

GridAction::GridAction() : _gridNodeTarget(nullptr) {}

bool GridAction::initWithDuration(float duration, const Size& gridSize) {
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _gridSize = gridSize;
    return true;
}

GridBase* GridAction::getGrid() {
    return nullptr;
}

GridAction* GridAction::clone() const {
    return nullptr;
}

ActionInterval* GridAction::reverse() const {
    // ReverseTime holds a clone of what it is given.
    return ReverseTime::create(const_cast<GridAction*>(this));
}

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // On any other node the action still runs its time but shows nothing.
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (_gridNodeTarget == nullptr) {
        logMessage("GridAction: the target is not a grid node; the effect shows nothing");
        return;
    }

    GridBase* newGrid = getGrid();
    GridBase* targetGrid = _gridNodeTarget->getGrid();
    // A grid marked for reuse is never replaced: it is reused when it is active and of the same
    // size; otherwise nothing is attached.
    if (targetGrid != nullptr && targetGrid->getReuseGrid() > 0) {
        if (targetGrid->isActive() && targetGrid->getGridSize().width == _gridSize.width &&
            targetGrid->getGridSize().height == _gridSize.height) {
            targetGrid->reuse();
        }
        return;
    }
    if (newGrid == nullptr) {
        logMessage("GridAction: no grid of %g x %g tiles; the effect shows nothing",
                   _gridSize.width, _gridSize.height);
        return;
    }
    // The old grid is switched off before the new one takes its place.
    if (targetGrid != nullptr && targetGrid->isActive()) {
        targetGrid->setActive(false);
    }
    _gridNodeTarget->setGrid(newGrid);
    newGrid->setActive(true);
}

}  // namespace engine
