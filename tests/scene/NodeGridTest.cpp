/*
 * Checks that a node grid owns counted references to its grid and its target. After SetUp the node
 * grid holds the only reference to each, so each destruction shows up in the shared log the moment
 * it happens. One test re-sets and then nulls each object, and the other destroys the node grid
 * and checks the order of the two destructions.
 */
#include "engine/scene/NodeGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/renderer/GridBase.h"
#include "tests/support/DestructionLog.h"
#include "tests/support/DirectorFixture.h"

namespace engine {
namespace {

class OpenNodeGrid : public NodeGrid {};

// A node grid holding the last reference of a logged grid and a logged target.
class NodeGridTest : public test::DirectorFixture {
protected:
    void SetUp() override {
        nodeGrid = new OpenNodeGrid();
        auto* grid = new test::Logged<GridBase>(&log, "grid");
        auto* target = new test::Logged<Node>(&log, "target");
        nodeGrid->setGrid(grid);
        nodeGrid->setTarget(target);
        // Dropping the creation references leaves the node grid as the sole owner, so each count
        // is 1 and any early release would log a destruction.
        grid->release();
        target->release();
    }

    std::vector<std::string> log;
    NodeGrid* nodeGrid = nullptr;
};

TEST_F(NodeGridTest, SettingTheHeldGridOrTargetAgainKeepsItAndNullLetsItGo) {
    // If re-setting the same object released the old one first, its only reference would reach
    // zero and the log would no longer be empty.
    nodeGrid->setGrid(nodeGrid->getGrid());
    nodeGrid->setTarget(nodeGrid->getTarget());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(nodeGrid->getGrid()->getReferenceCount(), 1u);
    EXPECT_EQ(nodeGrid->getTarget()->getReferenceCount(), 1u);

    nodeGrid->setTarget(nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"target"});
    nodeGrid->setGrid(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"target", "grid"}));
    nodeGrid->release();
}

TEST_F(NodeGridTest, DestructionLetsTheGridGoBeforeTheTarget) {
    nodeGrid->release();
    EXPECT_EQ(log, (std::vector<std::string>{"grid", "target"}));
}

}  // namespace
}  // namespace engine
