#pragma once

#include "engine/actions/ActionInstant.h"

namespace engine {

class NodeGrid;

/// Switches the grid of its node grid off, so that the node draws plainly again.
class StopGrid : public ActionInstant {
public:
    static StopGrid* create();

    StopGrid* clone() const override;
    /// Another stop.
    StopGrid* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    StopGrid() : _gridNodeTarget(nullptr) {}

    NodeGrid* _gridNodeTarget;
};

}  // namespace engine
