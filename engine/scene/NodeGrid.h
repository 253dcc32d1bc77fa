#pragma once

#include "engine/core/RefPtr.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/scene/Node.h"

namespace engine {

class GridBase;

/// A node whose content (its grid target and its own children) is drawn through a grid while
/// the grid is active: captured into the grid's texture, then drawn back as the grid's mesh.
/// Without an active grid it draws as a plain node.
class NodeGrid : public Node {
public:
    static NodeGrid* create();

    ~NodeGrid() override;

    /// The node drawn first inside the grid; retained, null allowed. It is not a child.
    void setTarget(Node* target);
    Node* getTarget() const { return _gridTarget.get(); }
    /// Retained, null allowed.
    void setGrid(GridBase* grid);
    GridBase* getGrid() const { return _nodeGrid.get(); }

protected:
    NodeGrid();

    void doVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    void onGridBeginDraw();
    void onGridEndDraw();

    RefPtr<Node> _gridTarget;
    RefPtr<GridBase> _nodeGrid;
    GroupCommand _groupCommand{this};
    CustomCommand _gridBeginCommand{this};
    CustomCommand _gridEndCommand{this};
};

}  // namespace engine
