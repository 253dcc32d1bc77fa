/*
 * Runs tile grid actions on NodeGrid targets under a 640 × 960 recording view. tileIs compares
 * each tile's quad with its original, whole, collapsed or shrunk about its centre. Covered are the
 * fade-out waves, TurnOffTiles' repeatable order, split rows and columns sliding out, and setups
 * that leave no grid but must still run their time. Clones and reverses are checked last. runTo
 * puts a 0 step and then one t step through the fixture's frames. targets collects every node it
 * makes, so that TearDown can stop their actions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/actions/CallFunc.h"
#include "engine/actions/FadeOutBLTiles.h"
#include "engine/actions/FadeOutDownTiles.h"
#include "engine/actions/FadeOutTRTiles.h"
#include "engine/actions/FadeOutUpTiles.h"
#include "engine/actions/ReverseTime.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/SplitCols.h"
#include "engine/actions/SplitRows.h"
#include "engine/actions/TurnOffTiles.h"
#include "engine/renderer/TiledGrid3D.h"
#include "engine/scene/NodeGrid.h"
#include "tests/actions/ActionFixture.h"

namespace engine {
namespace {

// Tile actions on grid nodes over a 640 × 960 window (a recording view: the grids are made in
// the test's GL context, nothing is drawn), stepped by hand.
class TileActionTest : public test::ActionFixture {
protected:
    void SetUp() override {
        test::ActionFixture::SetUp();
        // Grids are made in the test's GL context, so no case can run without it.
        ASSERT_TRUE(gl.isValid());
        useWindow(640, 960);
    }

    // Actions still running when the Director goes would keep it alive.
    void TearDown() override {
        for (NodeGrid* target : targets) {
            target->stopAllActions();
        }
        test::ActionFixture::TearDown();
    }

    // Gives the director a new recording view of the given size. The creation reference is
    // released once the director has been given it.
    void useWindow(float width, float height) {
        auto* view = new test::RecordingGLView(&viewLog, width, height);
        Director::getInstance()->setGLView(view);
        view->release();
    }

    // Runs the action (duration 1) on a new grid node to time t: a first step at 0, then one of
    // t seconds.
    NodeGrid* runTo(Action* action, float t) {
        NodeGrid* target = NodeGrid::create();
        targets.push_back(target);
        run(action, target);
        frames({0});
        // With t of 0 the second frame is skipped, so the action is left at its start.
        if (t > 0) {
            frames({t});
        }
        return target;
    }

    static TiledGrid3D* tilesOf(NodeGrid* target) {
        // Null when the node has no grid, or when its grid is not a TiledGrid3D.
        return dynamic_cast<TiledGrid3D*>(target->getGrid());
    }

    std::vector<std::string> viewLog;
    std::vector<NodeGrid*> targets;
};

enum class Tile { On, Off, Shrunk, ShrunkVertically };

struct TileCheck {
    Vec2 pos;
    Tile state;
    float d;  // for the shrunk states
};

// The tile against its original corners: whole, collapsed to zeros, or keeping d of its size
// about its centre (in height only for the vertical state).
::testing::AssertionResult tileIs(const TiledGrid3D* grid, const TileCheck& check) {
    const Quad3 o = grid->getOriginalTile(check.pos);
    const Quad3 a = grid->getTile(check.pos);
    const Vec2& step = grid->getStep();
    float sx = 0;
    float sy = 0;
    Quad3 expected = o;
    switch (check.state) {
        case Tile::On:
            break;
        case Tile::Off:
            expected = Quad3();
            break;
        case Tile::Shrunk:
            // With d of 0.5 and an 80-unit step (640/8 or 960/12), sx is 20: each side moves in 20
            // and keeps 40 of the 80 about the centre.
            sx = (1 - check.d) * step.x / 2;
            // Shrunk sets sx and then shares the y code. ShrunkVertically keeps sx at 0, so only
            // the height changes.
            [[fallthrough]];
        case Tile::ShrunkVertically:
            sy = (1 - check.d) * step.y / 2;
            expected.bl = Vec3(o.bl.x + sx, o.bl.y + sy, 0);
            expected.br = Vec3(o.br.x - sx, o.br.y + sy, 0);
            expected.tl = Vec3(o.tl.x + sx, o.tl.y - sy, 0);
            expected.tr = Vec3(o.tr.x - sx, o.tr.y - sy, 0);
            break;
    }
    const Vec3* actual = &a.bl;
    const Vec3* wanted = &expected.bl;
    for (int i = 0; i < 4; ++i) {
        // x and y may differ by up to 1e-3, while z must match exactly.
        if (std::fabs(actual[i].x - wanted[i].x) > 1e-3f ||
            std::fabs(actual[i].y - wanted[i].y) > 1e-3f || actual[i].z != wanted[i].z) {
            return ::testing::AssertionFailure()
                   << "tile (" << check.pos.x << ", " << check.pos.y << ") corner " << i << " is ("
                   << actual[i].x << ", " << actual[i].y << "), not (" << wanted[i].x << ", "
                   << wanted[i].y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(TileActionTest, TheFadeOutFamilyShrinksAndSwitchesTilesByTheirWave) {
    const Size grid(8, 12);
    struct Case {
        const char* name;
        std::function<Action*()> make;
        float t;
        std::vector<TileCheck> tiles;
    };
    // TR switches off from the bottom-left first, so tile (0, 0) is off by 0.5 and (7, 11) is
    // still shrinking at 1. BL runs the other way. Up switches off from row 0 and Down from row
    // 11, with the column not mattering.
    const std::vector<Case> cases = {
        {"TR at 0.5",
         [&] { return FadeOutTRTiles::create(1, grid); },
         0.5f,
         {{Vec2(0, 0), Tile::Off, 0},
          {Vec2(5, 5), Tile::On, 0},
          {Vec2(4, 4), Tile::Shrunk, std::pow(0.8f, 6.0f)},
          {Vec2(7, 11), Tile::On, 0}}},
        {"TR at 0",
         [&] { return FadeOutTRTiles::create(1, grid); },
         0,
         {{Vec2(0, 0), Tile::On, 0}}},
        {"TR at 1",
         [&] { return FadeOutTRTiles::create(1, grid); },
         1,
         {{Vec2(7, 11), Tile::Shrunk, std::pow(18.0f / 20, 6.0f)}, {Vec2(0, 0), Tile::Off, 0}}},
        {"BL at 0.5",
         [&] { return FadeOutBLTiles::create(1, grid); },
         0.5f,
         {{Vec2(0, 0), Tile::On, 0},
          {Vec2(6, 6), Tile::Shrunk, std::pow(10.0f / 12, 6.0f)},
          {Vec2(2, 2), Tile::On, 0}}},
        {"BL at 1",
         [&] { return FadeOutBLTiles::create(1, grid); },
         1,
         {{Vec2(0, 0), Tile::On, 0}, {Vec2(7, 11), Tile::Off, 0}}},
        {"Up at 0.5",
         [&] { return FadeOutUpTiles::create(1, grid); },
         0.5f,
         {{Vec2(3, 0), Tile::Off, 0},
          {Vec2(3, 5), Tile::ShrunkVertically, std::pow(5.0f / 6, 6.0f)},
          {Vec2(3, 6), Tile::On, 0}}},
        {"Down at 0.5",
         [&] { return FadeOutDownTiles::create(1, grid); },
         0.5f,
         {{Vec2(3, 0), Tile::On, 0},
          {Vec2(3, 11), Tile::ShrunkVertically, std::pow(6.0f / 11, 6.0f)},
          {Vec2(3, 6), Tile::On, 0}}},
        {"Down at 1",
         [&] { return FadeOutDownTiles::create(1, grid); },
         1,
         {{Vec2(3, 0), Tile::On, 0}, {Vec2(3, 1), Tile::Off, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeGrid* target = runTo(c.make(), c.t);
        TiledGrid3D* tiles = tilesOf(target);
        ASSERT_NE(tiles, nullptr);
        // Each case must leave a tiled grid installed and active.
        EXPECT_TRUE(tiles->isActive());
        for (const TileCheck& check : c.tiles) {
            EXPECT_TRUE(tileIs(tiles, check));
        }
    }
}

TEST_F(TileActionTest, TurnOffTilesSwitchesOffTheSameShareOfTilesInTheSameOrderEveryRun) {
    // A tile counts as off when its tr corner is at (0, 0). Every other tile must be whole, and x
    // * 12 + y gives each of the 96 tiles its own key.
    auto offTiles = [](const TiledGrid3D* grid) {
        std::set<int> off;
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 12; ++y) {
                const Quad3 quad = grid->getTile(Vec2(x, y));
                if (quad.tr.x == 0 && quad.tr.y == 0) {
                    off.insert(x * 12 + y);
                } else {
                    EXPECT_TRUE(tileIs(grid, {Vec2(x, y), Tile::On, 0}));
                }
            }
        }
        return off;
    };

    NodeGrid* first = runTo(TurnOffTiles::create(1, Size(8, 12)), 0.5f);
    const std::set<int> firstOff = offTiles(tilesOf(first));
    // Half of the 8 × 12 = 96 tiles at t 0.5.
    EXPECT_EQ(firstOff.size(), 48u);

    // Whatever else drew from the generator in between, the start reseeds it.
    std::rand();
    std::rand();
    NodeGrid* second = runTo(TurnOffTiles::create(1, Size(8, 12)), 0.5f);
    EXPECT_EQ(offTiles(tilesOf(second)), firstOff);

    frames({0.5f});
    // A further 0.5 s, to t 1, switches off all 96.
    EXPECT_EQ(offTiles(tilesOf(second)).size(), 96u);

    // A grid of one tile: on until the very end.
    NodeGrid* single = runTo(TurnOffTiles::create(1, Size(1, 1)), 0.9f);
    EXPECT_TRUE(tileIs(tilesOf(single), {Vec2(0, 0), Tile::On, 0}));
    frames({0.1f});
    EXPECT_TRUE(tileIs(tilesOf(single), {Vec2(0, 0), Tile::Off, 0}));
}

TEST_F(TileActionTest, SplitsSlideAlternateRowsAndColumnsAWholeWindowOut) {
    struct Case {
        const char* name;
        Action* action;
        Vec2 tiles[3];
        Vec2 moves[3];
    };
    // Rows 0 and 2 slide left by the window width of 640, and row 1 slides right. Columns 0 and 2
    // slide down by the height of 960, and column 1 slides up.
    const Case cases[] = {
        {"rows",
         SplitRows::create(1, 3),
         {Vec2(0, 0), Vec2(0, 1), Vec2(0, 2)},
         {Vec2(-640, 0), Vec2(640, 0), Vec2(-640, 0)}},
        {"columns",
         SplitCols::create(1, 3),
         {Vec2(0, 0), Vec2(1, 0), Vec2(2, 0)},
         {Vec2(0, -960), Vec2(0, 960), Vec2(0, -960)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiledGrid3D* tiles = tilesOf(runTo(c.action, 1));
        ASSERT_NE(tiles, nullptr);
        for (int i = 0; i < 3; ++i) {
            const Quad3 original = tiles->getOriginalTile(c.tiles[i]);
            const Quad3 moved = tiles->getTile(c.tiles[i]);
            EXPECT_FLOAT_EQ(moved.bl.x, original.bl.x + c.moves[i].x) << i;
            // Only bl.x and tr.y are checked, one corner per axis.
            EXPECT_FLOAT_EQ(moved.tr.y, original.tr.y + c.moves[i].y) << i;
        }
    }
}

TEST_F(TileActionTest, AnActionWithoutAGridRunsItsTimeAndInstallsNothing) {
    struct Case {
        const char* name;
        Size window;
        bool gridNode;
        FiniteTimeAction* action;
    };
    // Four setups leave no grid to install: a plain Node target, a split with 0 rows, 200 × 200
    // tiles, and a view of size 0.
    const Case cases[] = {
        {"a plain node", Size(640, 960), false, FadeOutTRTiles::create(0.5f, Size(8, 12))},
        {"no tiles", Size(640, 960), true, SplitRows::create(0.5f, 0)},
        {"too many tiles", Size(640, 960), true, TurnOffTiles::create(0.5f, Size(200, 200))},
        {"a window of size 0", Size(0, 0), true, TurnOffTiles::create(0.5f, Size(8, 12))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useWindow(c.window.width, c.window.height);
        Node* target = c.gridNode ? NodeGrid::create() : Node::create();
        bool ended = false;
        run(Sequence::create(c.action, CallFunc::create([&] { ended = true; }), nullptr), target);
        // 0 + 0.25 + 0.25 + 0.1 = 0.6 s, past each action's 0.5 s, so the CallFunc after it must
        // have run.
        frames({0, 0.25f, 0.25f, 0.1f});
        EXPECT_TRUE(ended);
        if (auto* nodeGrid = dynamic_cast<NodeGrid*>(target)) {
            EXPECT_EQ(nodeGrid->getGrid(), nullptr);
        }
    }
}

TEST_F(TileActionTest, ClonesKeepClassAndParametersAndReversesRunBackwards) {
    const Size grid(4, 6);
    const std::vector<TiledGrid3DAction*> actions = {
        FadeOutTRTiles::create(2, grid), FadeOutBLTiles::create(2, grid),
        FadeOutUpTiles::create(2, grid), FadeOutDownTiles::create(2, grid),
        TurnOffTiles::create(2, grid),   SplitRows::create(2, 6),
        SplitCols::create(2, 4),
    };
    for (TiledGrid3DAction* action : actions) {
        GridAction* copy = action->clone();
        ASSERT_NE(copy, nullptr);
        // typeid on the dereferenced pointers compares dynamic types, so a clone must be the same
        // class and not just a GridAction.
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_EQ(copy->getDuration(), 2.0f);
        EXPECT_EQ(copy->getGridSize().width, action->getGridSize().width);
        EXPECT_EQ(copy->getGridSize().height, action->getGridSize().height);
        // Each reverse must be a ReverseTime that keeps the 2 s duration.
        auto* reverse = dynamic_cast<ReverseTime*>(action->reverse());
        ASSERT_NE(reverse, nullptr);
        EXPECT_EQ(reverse->getDuration(), 2.0f);
    }

    // Played backwards, a fade starts where the forward one ends.
    FadeOutTRTiles* fade = FadeOutTRTiles::create(1, Size(8, 12));
    TiledGrid3D* tiles = tilesOf(runTo(fade->reverse(), 0));
    ASSERT_NE(tiles, nullptr);
    // At t 0 the reverse matches "TR at 1": tile (7, 11) is shrunk by the same amount.
    EXPECT_TRUE(tileIs(tiles, {Vec2(7, 11), Tile::Shrunk, std::pow(18.0f / 20, 6.0f)}));
}

}  // namespace
}  // namespace engine
