/*
 * Checks the menu and result screens: the best-score line, the sound toggle, the service buttons
 * with their bounce delay, play and replay, and screens whose resources are broken. Buttons are
 * found by exact position among the children of each Menu on a screen, given as offsets from the
 * point (320, 480), and are pressed with activate rather than by touch. Effects are read from
 * stored settings, the sound manager, the service journal and the running screen after frames run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "game/GameLayer.h"
#include "game/MainMenu.h"
#include "game/ResultLayer.h"
#include "game/SoundManager.h"
#include "host/services/ServiceJournal.h"
#include "tests/game/GameScreenFixture.h"

namespace {

class MenuAndResult : public GameScreenFixture {
protected:
    // The screen's button at a position (screen points, origin lower left).
    static engine::MenuItemImage* buttonAt(CommonLayer* screen, float x, float y) {
        // Only Menu children are searched, and positions must match exactly as floats. The first
        // match that is not a MenuItemImage yields null rather than continuing the search.
        for (engine::Node* child : screen->getChildren()) {
            if (dynamic_cast<engine::Menu*>(child) == nullptr) {
                continue;
            }
            for (engine::Node* item : child->getChildren()) {
                if (item->getPosition().x == x && item->getPosition().y == y) {
                    return dynamic_cast<engine::MenuItemImage*>(item);
                }
            }
        }
        return nullptr;
    }

    // Whole label texts are compared, so the spacing inside the expected line matters.
    static bool hasLine(CommonLayer* screen, const std::string& text) {
        const std::vector<std::string> texts = labelTexts(screen);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(MenuAndResult, TheBestScoreLineShowsOnlyAboveZero) {
    for (int best : {0, 1}) {
        // Both screens are built for each stored best. A best of 0 must show no line starting with
        // "Best score"; a best of 1 must show exactly "Best score   1".
        setStored("best_score", best);
        setStored("score", 1000);
        for (int which = 0; which < 2; ++which) {
            CommonLayer* screen = which == 0 ? static_cast<CommonLayer*>(MainMenu::create())
                                             : static_cast<CommonLayer*>(ResultLayer::create());
            show(screen);
            EXPECT_EQ(hasLine(screen, "Best score   1"), best == 1) << best;
            bool anyBest = false;
            for (const std::string& text : labelTexts(screen)) {
                // rfind from position 0 acts as a starts-with test.
                anyBest = anyBest || text.rfind("Best score", 0) == 0;
            }
            EXPECT_EQ(anyBest, best == 1) << best;
        }
        // The result screen was shown last, so it is the one running, and its board must carry the
        // stored 1000.
        CommonLayer* result = runningScreen();
        // A score of 1000 on the board is set in the smaller size.
        const std::vector<std::string> texts = labelTexts(result);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "1000"), texts.end());
    }
}

TEST_F(MenuAndResult, TheSoundToggleSwitchesBothSwitchesAndTheMusic) {
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    SoundManager* sound = SoundManager::getInstance();
    ResultLayer* result = show(ResultLayer::create());
    result->playResultMusic();
    ASSERT_TRUE(sound->isMusicPlaying());
    engine::MenuItemImage* toggle = buttonAt(result, 320 - 200, 480 - 150);
    ASSERT_NE(toggle, nullptr);
    // The toggle's tag records its state: 1 for on, 0 for off.
    ASSERT_EQ(toggle->getTag(), 1);
    // Each press acts at once, even during the first one's bounce.
    const struct {
        int tag;
        bool on;
    } presses[] = {{0, false}, {1, true}, {0, false}};
    for (const auto& press : presses) {
        toggle->activate();
        EXPECT_EQ(toggle->getTag(), press.tag);
        // The default passed is the opposite of the expected value, so a key that was never
        // written fails the check.
        EXPECT_EQ(defaults->getBoolForKey("musicON", !press.on), press.on);
        EXPECT_EQ(defaults->getBoolForKey("effectON", !press.on), press.on);
        EXPECT_EQ(sound->isMusicPlaying(), press.on);
    }
    runFrames(30);
    // A new screen reads the state back from the switch.
    engine::MenuItemImage* offToggle = buttonAt(show(MainMenu::create()), 320 - 110, 480 - 100);
    ASSERT_NE(offToggle, nullptr);
    EXPECT_EQ(offToggle->getTag(), 0);
}

TEST_F(MenuAndResult, ResultButtonsReachTheirServicesAfterTheBounce) {
    setStored("score", 7);
    ResultLayer* result = show(ResultLayer::create());
    // The screen read the score when it was created, so changing it afterwards shows that the
    // share text keeps 7.
    setStored("score", 8);
    host::ServiceJournal& journal = host::ServiceJournal::shared();
    const struct {
        float x;
        float y;
        const char* call;
        const char* argument;
    } buttons[] = {
        {320 - 110, 480 - 150, "presentViewController", "Leaderboard"},
        {320 + 110, 480 - 150, "openURL", "itms://"},
        {320 - 110, 480 - 300, "share", "I scored 7 points"},
    };
    for (const auto& button : buttons) {
        engine::MenuItemImage* item = buttonAt(result, button.x, button.y);
        ASSERT_NE(item, nullptr) << button.call;
        journal.clear();
        // Two presses within the bounce give only one call: none after 20 frames, exactly one
        // after 30.
        item->activate();
        item->activate();
        runFrames(20);
        EXPECT_TRUE(journal.callsNamed(button.call).empty()) << button.call;
        runFrames(10);
        const auto calls = journal.callsNamed(button.call);
        ASSERT_EQ(calls.size(), 1u) << button.call;
        bool found = false;
        for (const std::string& argument : calls[0].arguments) {
            found = found || argument.find(button.argument) != std::string::npos;
        }
        EXPECT_TRUE(found) << button.call;
        // These frames let the bounce end before the next button is pressed.
        runFrames(30);
    }

    // The button at (320, 260) starts a new game, which must be running and not over.
    buttonAt(result, 320, 480 - 220)->activate();
    runFrames(24 + 30);
    GameLayer* game = dynamic_cast<GameLayer*>(runningScreen());
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->isGameOver());
}

TEST_F(MenuAndResult, PlayGoesToANewGame) {
    MainMenu* menu = show(MainMenu::create());
    engine::MenuItemImage* play = buttonAt(menu, 320, 480 - 170);
    ASSERT_NE(play, nullptr);
    play->activate();
    runFrames(24 + 30);
    EXPECT_NE(dynamic_cast<GameLayer*>(runningScreen()), nullptr);
}

TEST_F(MenuAndResult, AScreenWhoseFilesAreBrokenIsNotMadeAndTheRunningOneStays) {
    const struct {
        const char* file;
        std::function<CommonLayer*()> create;
    } cases[] = {
        // The font first: once a screen has made its atlas, the atlas stays in its cache.
        {"Fonts/Comfortaa-Bold.ttf", [] { return GameLayer::create(); }},
        {"Images/mdpi/candy.png", [] { return GameLayer::create(); }},
        {"Images/mdpi/streak.png", [] { return GameLayer::create(); }},
        {"Images/mdpi/frame.png", [] { return GameLayer::create(); }},
        {"Images/mdpi/btn_play.png", [] { return MainMenu::create(); }},
        {"Images/mdpi/counter_backing.png", [] { return ResultLayer::create(); }},
    };
    CommonLayer* running = runningScreen();
    ASSERT_NE(running, nullptr);
    // Each case corrupts one file and expects creation to fail, with a printed line naming the
    // file. It then restores the shipped bytes before the next case.
    for (const auto& c : cases) {
        const std::string shipped = bundle.readFile(c.file);
        replaceResource(c.file, "not a picture or a font");
        // The bare file name serves both as the cache key to resolve and as the text the log must
        // contain.
        const std::string name = std::string(c.file).substr(std::string(c.file).rfind('/') + 1);
        // A picture already in the texture cache is not read again.
        engine::Director::getInstance()->getTextureCache()->removeTextureForKey(
            engine::FileUtils::getInstance()->resolveFullPath(name));
        testing::internal::CaptureStdout();
        CommonLayer* made = c.create();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(made, nullptr) << c.file;
        EXPECT_NE(printed.find(name), std::string::npos) << printed;
        // Showing a null layer must leave the current screen running.
        showLayerInScene(nullptr, kCrossFadeTransition);
        runFrames(1);
        EXPECT_EQ(runningScreen(), running);
        replaceResource(c.file, shipped);
    }
}

}  // namespace
