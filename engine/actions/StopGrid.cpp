/*
 * An instant action that does all its work when it starts: if the target is a node grid with an
 * active grid, that grid is switched off.
 */
#include "engine/actions/StopGrid.h"

#include <new>

#include "engine/renderer/GridBase.h"
#include "engine/scene/NodeGrid.h"

namespace engine {

StopGrid* StopGrid::create() {
    return autoreleasedOrNull(new (std::nothrow) StopGrid(), true);
}

StopGrid* StopGrid::clone() const {
    return create();
}

StopGrid* StopGrid::reverse() const {
    return clone();
}

void StopGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    // A plain node gives null here, and the start ends with nothing changed.
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (_gridNodeTarget == nullptr) {
        return;
    }
    GridBase* grid = _gridNodeTarget->getGrid();
    // A missing or already inactive grid is left alone.
    if (grid != nullptr && grid->isActive()) {
        grid->setActive(false);
    }
}

}  // namespace engine
