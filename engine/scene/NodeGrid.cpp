/*
 * Draws a node's grid target and then its children inside one render group, between two custom
 * commands that let an active grid capture that content and draw it back. The constructor binds
 * those commands once. doVisit re-initialises them each frame at the node's global z-order and
 * queues them in this order: group, begin, target, children, end. While the grid is active,
 * doVisit swaps in the grid's 2D projection around the content and then restores the earlier one.
 */
#include "engine/scene/NodeGrid.h"

#include <new>

#include "engine/core/Director.h"
#include "engine/renderer/GridBase.h"
#include "engine/renderer/Renderer.h"

namespace engine {

NodeGrid::NodeGrid() {
    // Bound once; each frame only re-initialises the commands.
    _gridBeginCommand.func = [this] { onGridBeginDraw(); };
    _gridEndCommand.func = [this] { onGridEndDraw(); };
}

NodeGrid::~NodeGrid() {
    // The grid, then the target, go before this node's group command gives its render queue
    // back (the handles alone would go after it), so that a target that dies here returns its
    // own queues first.
    _nodeGrid.reset();
    _gridTarget.reset();
}

NodeGrid* NodeGrid::create() {
    auto* node = new (std::nothrow) NodeGrid();
    // Because of the short-circuit, init runs only after a successful allocation, so a failed new
    // never reaches init.
    return autoreleasedOrNull(node, node != nullptr && node->init());
}

void NodeGrid::setTarget(Node* target) {
    _gridTarget = target;
}

void NodeGrid::setGrid(GridBase* grid) {
    _nodeGrid = grid;
}

void NodeGrid::onGridBeginDraw() {
    // The command runs after the visit that queued it, so the grid is checked again here instead
    // of relying on the visit's earlier check.
    if (_nodeGrid != nullptr && _nodeGrid->isActive()) {
        _nodeGrid->beforeDraw();
    }
}

void NodeGrid::onGridEndDraw() {
    if (_nodeGrid != nullptr && _nodeGrid->isActive()) {
        _nodeGrid->afterDraw();
    }
}

void NodeGrid::doVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }

    // A dirty flag from the parent, or this node's own change, recomposes the model-view matrix;
    // otherwise the matrix cached by an earlier visit is reused.
    const bool dirty = (parentFlags & FLAGS_TRANSFORM_DIRTY) != 0 || _transformUpdated;
    if (dirty) {
        _modelViewTransform = composeModelView(parentTransform);
    }
    _transformUpdated = false;

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    const bool gridActive = _nodeGrid != nullptr && _nodeGrid->isActive();
    Director::Projection beforeProjection = Director::Projection::DEFAULT;
    if (gridActive) {
        beforeProjection = _director->getProjection();
        _nodeGrid->set2DProjection();
    }

    _gridBeginCommand.init(_globalZOrder);
    renderer->addCommand(&_gridBeginCommand);

    const uint32_t flags = dirty ? static_cast<uint32_t>(FLAGS_TRANSFORM_DIRTY) : 0u;
    if (_gridTarget != nullptr) {
        _gridTarget->visit(renderer, _modelViewTransform, flags);
    }

    const bool visibleByCamera = isVisitableByVisitingCamera();
    visitChildrenAndDraw(renderer, flags, visibleByCamera);

    // Uses the state captured before the content was visited, so the projection is restored
    // exactly when it was replaced, even if the grid changed in between.
    if (gridActive) {
        _director->setProjection(beforeProjection);
    }

    _gridEndCommand.init(_globalZOrder);
    renderer->addCommand(&_gridEndCommand);

    renderer->popGroup();
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

}  // namespace engine
