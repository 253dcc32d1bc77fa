/*
 * Drives the candy game screen through its rules: the open-axis windows, side repetition, spawn
 * timing, round-time stepping, praise scores, the end-of-run board and the fallback table. Each
 * test rewrites the difficulty table with difficultyList before startRun creates a fresh
 * GameLayer, so the layer loads the altered values. The fixture seeds both random sources, so runs
 * of addSquare repeat. Tests call the layer's handlers directly or advance frames and the host
 * clock, then read its score, labels, field children, stored integers and the service journal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "game/GameLayer.h"
#include "game/ResultLayer.h"
#include "game/ScreenLayout.h"
#include "host/app/Clock.h"
#include "host/services/ServiceJournal.h"
#include "tests/game/GameScreenFixture.h"

namespace {

// "db.dic.plist" with the shipped values, some replaced.
std::string difficultyList(const std::map<std::string, std::string>& changes = {}) {
    // The shipped values are held in a std::map, so the keys are written in sorted order rather
    // than in the order listed here.
    std::map<std::string, std::string> values = {
        {"start_round_time", "<real>1.2</real>"},
        {"min_round_time", "<real>0.4</real>"},
        {"dx_round_time", "<real>0.1</real>"},
        {"dx_round_time_reset", "<real>0.25</real>"},
        {"speed_dx_round_time", "<real>5</real>"},
        {"speed_square_1", "<real>300</real>"},
        {"speed_square_2", "<real>450</real>"},
        {"chance_spawn", "<real>30</real>"},
        {"chance_s1_s2", "<real>65</real>"},
        {"chance_repeat_side", "<real>40</real>"},
        {"chance_force_repeat_side", "<real>10</real>"},
        {"difficulty", "<string>normal</string>"},
    };
    // An empty replacement removes the key, so a test can exercise a missing entry. Any other
    // value replaces or adds the element verbatim, which lets a test swap a real for an integer
    // element.
    for (const auto& [key, value] : changes) {
        if (value.empty()) {
            values.erase(key);
        } else {
            values[key] = value;
        }
    }
    // The entries sit in a defaults dictionary inside a common dictionary at the plist root.
    std::string list =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
        "<dict><key>common</key><dict><key>defaults</key><dict>";
    for (const auto& [key, value] : values) {
        list += "<key>" + key + "</key>" + value;
    }
    return list + "</dict></dict></dict></plist>\n";
}

class Gameplay : public GameScreenFixture {
protected:
    // The resource is replaced before create, so the new layer loads this table. Calling it twice
    // in one test shows a second screen built on a second table.
    GameLayer* startRun(const std::map<std::string, std::string>& changes = {}) {
        replaceResource("Defaults/db.dic.plist", difficultyList(changes));
        return show(GameLayer::create());
    }

    // Only direct children of the game field tagged kCandyTag count. The static_cast relies on
    // every such child being a sprite.
    static std::vector<engine::Sprite*> candies(GameLayer* game) {
        std::vector<engine::Sprite*> found;
        for (engine::Node* child : game->getGameField()->getChildren()) {
            if (child->getTag() == GameLayer::kCandyTag) {
                found.push_back(static_cast<engine::Sprite*>(child));
            }
        }
        return found;
    }

    // A candy of that side placed on the field, as addSquare would have made it.
    static engine::Sprite* candyFrom(GameLayer* game, const char* side) {
        engine::Sprite* candy = engine::Sprite::create("candy.png");
        candy->setName(side);
        candy->setTag(GameLayer::kCandyTag);
        game->getGameField()->addChild(candy, 20);
        return candy;
    }
};

TEST_F(Gameplay, ACandyIsEatenOnlyAlongTheOpenAxisBoundsIncluded) {
    // Per angle: eaten from "T"/"B" (vertical), eaten from "L"/"R" (horizontal).
    const struct {
        float degrees;
        bool vertical;
        bool horizontal;
    } angles[] = {
        {0, false, true},    {10, false, true},   {11, false, false}, {80, true, false},
        {100, true, false},  {101, false, false}, {170, false, true}, {190, false, true},
        {191, false, false}, {260, true, false},  {280, true, false}, {281, false, false},
        {349, false, false}, {350, false, true},  {360, false, true},
    };
    // Each row is checked for both sides of each axis, so "T" and "B" must agree, as must "L" and
    // "R". Degrees 10, 80, 100, 170, 190, 260, 280 and 350 are window bounds and pass. Degrees 11,
    // 101, 191, 281 and 349 lie just outside and fail on both axes.
    for (const auto& a : angles) {
        for (const char* side : {"T", "B"}) {
            EXPECT_EQ(GameLayer::isOnOpenAxis(side, a.degrees), a.vertical) << side << a.degrees;
        }
        for (const char* side : {"L", "R"}) {
            EXPECT_EQ(GameLayer::isOnOpenAxis(side, a.degrees), a.horizontal) << side << a.degrees;
        }
    }

    // Through the screen: an eaten candy scores and shrinks away, a node that is not a sprite is
    // ignored, a miss keeps the judged angle and ends the run.
    GameLayer* game = startRun();
    game->getFrame()->setRotation(90);
    engine::Sprite* eaten = candyFrom(game, "T");
    // The candy is retained so the pointer stays valid after the shrink removes it from the field,
    // when its parent is read below.
    eaten->retain();
    game->onCandyArrived(eaten);
    EXPECT_EQ(game->getScore(), 1);
    EXPECT_EQ(game->getScoreLabel()->getString(), "1");
    // A LayerColor is not a sprite, so onCandyArrived must ignore it and must not end the run.
    game->onCandyArrived(engine::LayerColor::create());
    EXPECT_FALSE(game->isGameOver());
    runFrames(30);
    EXPECT_EQ(eaten->getParent(), nullptr);
    eaten->release();

    // 101 degrees is one past the vertical window around 90, so the "B" candy misses. The rotation
    // must stay at 101, and the stored score is the one candy eaten.
    game->getFrame()->setRotation(101);
    game->onCandyArrived(candyFrom(game, "B"));
    EXPECT_TRUE(game->isGameOver());
    EXPECT_FLOAT_EQ(game->getFrame()->getRotation(), 101);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("score", -1), 1);
}

TEST_F(Gameplay, SidesFollowTheRepeatChances) {
    // With the forced repeat at 100, every new side repeats the previous one, so all 40 candies
    // share the first side, which is expected to be "T".
    GameLayer* forced = startRun({{"chance_force_repeat_side", "<integer>100</integer>"}});
    for (int i = 0; i < 40; ++i) {
        forced->addSquare();
    }
    for (engine::Sprite* candy : candies(forced)) {
        EXPECT_EQ(candy->getName(), "T");
    }

    GameLayer* free = startRun({{"chance_force_repeat_side", "<integer>0</integer>"},
                                {"chance_repeat_side", "<integer>0</integer>"}});
    for (int i = 0; i < 200; ++i) {
        free->addSquare();
    }
    const std::vector<engine::Sprite*> made = candies(free);
    // Counts adjacent equal names in field order. Even with both repeat chances at 0, some repeats
    // are expected, and all four sides must appear among the 200 candies.
    int repeats = 0;
    for (size_t i = 1; i < made.size(); ++i) {
        repeats += made[i]->getName() == made[i - 1]->getName() ? 1 : 0;
    }
    EXPECT_GT(repeats, 0);
    std::set<std::string> sides;
    for (engine::Sprite* candy : made) {
        sides.insert(candy->getName());
    }
    EXPECT_EQ(sides, (std::set<std::string>{"B", "L", "R", "T"}));
}

TEST_F(Gameplay, TheFirstCandyComesOneAndAHalfSecondsAfterTheScreenRuns) {
    // A chance_spawn of 0 leaves only the first, timed candy: there is none after 87 frames and
    // exactly one after 91.
    GameLayer* game = startRun({{"chance_spawn", "<integer>0</integer>"}});
    runFrames(87);
    EXPECT_TRUE(candies(game).empty());
    runFrames(4);
    EXPECT_EQ(candies(game).size(), 1u);
}

TEST_F(Gameplay, SpeedStepsOnePerTickDownToTheMinimumAndReliefAtTwenty) {
    GameLayer* game = startRun();
    // The first tick keeps the start time.
    EXPECT_FLOAT_EQ(game->getRoundTime(), 1.2f);
    game->roundHandler();
    EXPECT_FLOAT_EQ(game->getRoundTime(), 1.2f);
    // The wall clock jumps 5 s and more: one step per tick however long it was.
    const struct {
        long long refreshes;
        float roundTime;
    } ticks[] = {
        {301, 1.1f},
        {0, 1.1f},
        {1200, 1.0f},
        {0, 1.0f},
    };
    // Each tick lowers the round time by dx_round_time at most once. 301 refreshes pass the 5 s
    // interval and take 1.2 to 1.1. 1200 refreshes still take only one step, to 1.0. Ticks with no
    // refreshes change nothing.
    for (const auto& tick : ticks) {
        host::Clock::advanceRefreshes(tick.refreshes);
        game->roundHandler();
        EXPECT_NEAR(game->getRoundTime(), tick.roundTime, 1e-5) << tick.refreshes;
    }
    // From 1.0, six steps already reach 0.4. The other six show that min_round_time holds as a
    // floor.
    for (int i = 0; i < 12; ++i) {
        host::Clock::advanceRefreshes(301);
        game->roundHandler();
    }
    EXPECT_FLOAT_EQ(game->getRoundTime(), 0.4f);

    // Eating keeps the time at 0.4 through score 19. The twentieth candy eaten raises it to 0.5.
    for (int score = 1; score <= 20; ++score) {
        game->eatCandy();
        EXPECT_NEAR(game->getRoundTime(), score < 20 ? 0.4f : 0.5f, 1e-5) << score;
    }
}

TEST_F(Gameplay, PraiseComesAtExactlyItsScores) {
    GameLayer* game = startRun();
    // No candies: the round timer lives in the field's actions.
    game->getGameField()->stopAllActions();
    // Each praise label is recorded with its score and then removed, so the next search of the
    // field finds only a newly added one. The score label is skipped.
    std::vector<std::pair<int, std::string>> shown;
    for (int score = 1; score <= 160; ++score) {
        game->eatCandy();
        for (engine::Node* child : game->getGameField()->getChildren()) {
            auto* label = dynamic_cast<engine::Label*>(child);
            if (label != nullptr && label != game->getScoreLabel()) {
                shown.emplace_back(score, label->getString());
                label->removeFromParent();
                break;
            }
        }
        if (score % 10 == 0) {
            runFrames(1);
        }
    }
    // Scores between these, such as 6, show nothing, which praiseFor confirms by returning null.
    const std::vector<std::pair<int, std::string>> expected = {
        {5, "Cool"},      {10, "Glombi"},       {25, "Juicy"},       {40, "Love it!"},
        {70, "Amazing!"}, {100, "Impossibly!"}, {150, "Yohoo!!!!!"},
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(GameLayer::praiseFor(6), nullptr);
}

TEST_F(Gameplay, TheBoardGrowsWithTheScoreAndTheResultScreenFollows) {
    // A board score of 1000 or more is set at half size: 70 instead of 140.
    EXPECT_EQ(boardFontSize(999), 140);
    EXPECT_EQ(boardFontSize(1000), 70);
    setStored("best_score", 3);
    GameLayer* game = startRun();
    // At 0 degrees the vertical axis is closed, so a "T" candy ends the run at score 0.
    game->getFrame()->setRotation(0);
    game->onCandyArrived(candyFrom(game, "T"));
    ASSERT_TRUE(game->isGameOver());
    const std::vector<std::string> texts = labelTexts(game->getGameField());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "0"), 2);  // the corner and the board
    // The single report carries the stored best of 3, not this run's 0.
    const auto reports = host::ServiceJournal::shared().callsNamed("reportScore");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].arguments.back(), "3");
    // 0.8 s to the request, 0.4 s of cross-fade.
    runFrames(48 + 30);
    EXPECT_NE(dynamic_cast<ResultLayer*>(runningScreen()), nullptr);
}

TEST_F(Gameplay, AnUnfitTableIsReplacedByTheBuiltInOneAndTheRunStillEndsOnAMiss) {
    testing::internal::CaptureStdout();
    // A speed_square_1 of 0 fails the check that speeds are above 0. The whole table then falls
    // back to the built-in one, whose speed and start time match the shipped values.
    GameLayer* game = startRun({{"speed_square_1", "<integer>0</integer>"}});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("db.dic.plist: \"speed_square_1\" is not above 0"), std::string::npos)
        << printed;
    EXPECT_FLOAT_EQ(game->getSpeed1(), 300);
    EXPECT_FLOAT_EQ(game->getStartRoundTime(), 1.2f);
    // Nobody turns the frame: the first candy from the top or bottom ends the run.
    for (int i = 0; i < 60 * 30 && !game->isGameOver(); ++i) {
        runFrames(1);
    }
    EXPECT_TRUE(game->isGameOver());
}

}  // namespace
