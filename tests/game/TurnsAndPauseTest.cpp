/*
 * Drives a shown GameLayer with taps at fixed points to check how the frame turns, and how pause
 * and its countdown freeze and resume the run. The fixture shows a fresh GameLayer before each
 * test. The checks read the frame's rotation, tag and turn state after running frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "game/GameLayer.h"
#include "tests/game/GameScreenFixture.h"

namespace {

class TurnsAndPause : public GameScreenFixture {
protected:
    void SetUp() override {
        GameScreenFixture::SetUp();
        game = show(GameLayer::create());
    }

    // A tap away from the pause button.
    void tapField() { tap(320, 300); }
    // The pause button sits at (60, h - 60).
    void tapPause() { tap(60, 960 - 60); }

    // Null when no countdown is on the field or the tagged child is not a Label.
    engine::Label* countdown() const {
        return dynamic_cast<engine::Label*>(
            game->getGameField()->getChildByTag(GameLayer::kCountdownTag));
    }

    GameLayer* game = nullptr;
};

TEST_F(TurnsAndPause, EachTapTurnsTheFrameAQuarterClockwise) {
    const struct {
        float rotation;
        int tag;
        int turnState;
    } rests[] = {{90, 6, 1}, {180, 2, 2}, {270, 4, 1}, {360, 8, 2}, {90, 6, 1}};
    for (const auto& rest : rests) {
        tapField();
        // While a turn runs, the turn state is -1.
        EXPECT_EQ(game->getTurnState(), -1);
        runFrames(6);
        EXPECT_FLOAT_EQ(game->getFrame()->getRotation(), rest.rotation);
        EXPECT_EQ(game->getFrame()->getTag(), rest.tag);
        EXPECT_EQ(game->getTurnState(), rest.turnState);
    }
}

TEST_F(TurnsAndPause, ATapInTurnCRunsItTwiceAndOneInTurnAIsLost) {
    tapField();
    runFrames(1);
    tapField();
    // A tap one frame into the first turn adds a second running action, yet the frame still comes
    // to rest at 90 with tag 6.
    EXPECT_EQ(game->getFrame()->getNumberOfRunningActions(), 2);
    runFrames(6);
    EXPECT_FLOAT_EQ(game->getFrame()->getRotation(), 90);
    EXPECT_EQ(game->getFrame()->getTag(), 6);
    EXPECT_EQ(game->getTurnState(), 1);

    tapField();
    runFrames(1);
    tapField();
    // One frame into the second turn, the extra tap adds no action, and the turn ends at 180 as if
    // tapped once.
    EXPECT_EQ(game->getFrame()->getNumberOfRunningActions(), 1);
    EXPECT_EQ(game->getTurnState(), -1);
    runFrames(6);
    EXPECT_FLOAT_EQ(game->getFrame()->getRotation(), 180);
    EXPECT_EQ(game->getFrame()->getTag(), 2);
    EXPECT_EQ(game->getTurnState(), 2);
}

TEST_F(TurnsAndPause, PauseFreezesTheRunAndACountdownResumesItThreeSecondsLater) {
    runFrames(100);
    ASSERT_NE(game->getGameField()->getChildByTag(GameLayer::kCandyTag), nullptr);
    engine::Node* candy = game->getGameField()->getChildByTag(GameLayer::kCandyTag);
    const engine::Vec2 position = candy->getPosition();
    const size_t children = game->getGameField()->getChildrenCount();

    // The button pauses and never turns the frame; taps while paused do nothing.
    tapPause();
    EXPECT_TRUE(game->isGamePaused());
    tapField();
    runFrames(120);
    EXPECT_FLOAT_EQ(game->getFrame()->getRotation(), 0);
    // Tag 8 is the frame's tag at rotation 0.
    EXPECT_EQ(game->getFrame()->getTag(), 8);
    EXPECT_FLOAT_EQ(candy->getPosition().x, position.x);
    EXPECT_FLOAT_EQ(candy->getPosition().y, position.y);
    EXPECT_EQ(game->getGameField()->getChildrenCount(), children);

    // The second press counts down "3", "2", "1", one second each; a press meanwhile does
    // nothing.
    tapPause();
    ASSERT_NE(countdown(), nullptr);
    EXPECT_EQ(countdown()->getString(), "3");
    runFrames(20);
    tapPause();
    EXPECT_TRUE(game->isGamePaused());
    const struct {
        long long frames;
        const char* text;
    } steps[] = {{50, "2"}, {60, "1"}};
    for (const auto& step : steps) {
        runFrames(step.frames);
        ASSERT_NE(countdown(), nullptr);
        EXPECT_EQ(countdown()->getString(), step.text);
        EXPECT_TRUE(game->isGamePaused());
    }
    runFrames(55);
    EXPECT_FALSE(game->isGamePaused());
    EXPECT_EQ(countdown(), nullptr);
    runFrames(2);
    // Two frames after resuming, the candy has moved again.
    EXPECT_TRUE(candy->getPosition().x != position.x || candy->getPosition().y != position.y);
}

}  // namespace
