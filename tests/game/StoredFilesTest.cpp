/*
 * Checks that a run over a settings file the game cannot read leaves that file, and the best score
 * stored in it, as they were. The test writes settings with a best of 5, and an UnreadableFile
 * guard denies reading for one launch and one short game. A later launch, with the guard gone,
 * reads the best score back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/io/UserDefault.h"
#include "engine/scene/Sprite.h"
#include "game/GameLayer.h"
#include "game/SceneSwitch.h"
#include "host/storage/DefaultsStore.h"
#include "host/storage/Folders.h"
#include "tests/game/GameFixture.h"
#include "tests/support/UnreadableFile.h"

namespace {

using stored_files = GameFixture;

/// The settings of a player whose best run scored 5.
const char kSettings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "<key>best_score</key><integer>5</integer>\n"
    "<key>configAvailable</key><true/>\n"
    "<key>effectON</key><true/>\n"
    "<key>effectsVolume</key><real>1</real>\n"
    "<key>musicON</key><true/>\n"
    "<key>musicVolume</key><real>1</real>\n"
    "<key>score</key><integer>5</integer>\n"
    "</dict>\n</plist>\n";

TEST_F(stored_files, ARunOverSettingsThatCannotBeReadKeepsTheStoredBestScore) {
    const std::string path = host::defaultsStorePath();
    bundle.writeFile(path, kSettings);
    {
        UnreadableFile denied(path);
        launch();
        runFrames(2);
        // A run of two points, then a miss.
        GameLayer* game = GameLayer::create();
        ASSERT_NE(game, nullptr);
        showLayerInScene(game, 0);
        runFrames(1);
        game->getFrame()->setRotation(0);
        for (const char* side : {"L", "R", "T"}) {
            engine::Sprite* candy = engine::Sprite::create("candy.png");
            candy->setName(side);
            candy->setTag(GameLayer::kCandyTag);
            game->getGameField()->addChild(candy, 20);
            // Each candy is added to the field under the candy tag and then handed to
            // onCandyArrived as if it had landed.
            game->onCandyArrived(candy);
        }
        ASSERT_TRUE(game->isGameOver());
        EXPECT_EQ(game->getScore(), 2);
        terminate();
    }
    // Ending the run must not write a best score of 2 over the unreadable file: its bytes stay
    // those written above.
    EXPECT_EQ(bundle.readFile(path), kSettings);
    // No file under the .unreadable name is left once the guard has gone out of scope.
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable"));

    // The next start, with the file readable again, finds the best score as it was.
    engine::UserDefault::destroyInstance();
    host::DefaultsStore::resetStandard();
    launch();
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("best_score", 0), 5);
}

}  // namespace
