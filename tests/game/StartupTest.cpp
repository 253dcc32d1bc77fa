/*
 * Launches the game through the shared fixture to check what start-up sets up. This covers the
 * resource search paths and content scale chosen by frame height, a main menu shown first without
 * a transition, and the seven settings a first run writes to the platform's defaults store.
 * storeFile and storeValue read that store's file back so each key's type and value can be
 * checked. The later-run part clears process state by hand before launching again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/TransitionScene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/platform/ios/GLView.h"
#include "engine/scene/Scene.h"
#include "game/MainMenu.h"
#include "host/storage/DefaultsStore.h"
#include "host/storage/Folders.h"
#include "host/storage/PlistValue.h"
#include "host/storage/PropertyList.h"
#include "tests/game/GameFixture.h"

namespace {

using startup = GameFixture;

TEST_F(startup, SearchPathsAndContentScaleFollowTheFrameHeight) {
    // Heights up to 1024 choose the mdpi folders and a scale of 1; from 1025 up, the hdpi folders
    // and a scale of 2.
    const struct {
        double height;
        const char* folder;
        float scale;
    } cases[] = {{480, "mdpi", 1.0f},  {960, "mdpi", 1.0f},  {1024, "mdpi", 1.0f},
                 {1025, "hdpi", 2.0f}, {1136, "hdpi", 2.0f}, {2048, "hdpi", 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        launch(c.height);
        engine::FileUtils* files = engine::FileUtils::getInstance();
        const std::string root = files->getDefaultResourceRootPath();
        const std::string res = c.folder;
        // The resolution-specific folders come first, then the shared ones, and the root last.
        const std::vector<std::string> expected = {root + "Tutorials/" + res + "/",
                                                   root + "Images/" + res + "/",
                                                   root + "Animations/",
                                                   root + "Fonts/",
                                                   root + "Sounds/",
                                                   root + "Particle/",
                                                   root + "Images/",
                                                   root + "Defaults/",
                                                   root};
        EXPECT_EQ(files->getSearchPaths(), expected);
        EXPECT_EQ(director()->getContentScaleFactor(), c.scale);
        EXPECT_EQ(director()->getOpenGLView()->getFrameSize().height, c.height);
        // The design stays 640 wide, its height following the screen's shape.
        EXPECT_FLOAT_EQ(director()->getWinSize().width, 640.0f);
        // Each case ends the run so the next launch starts over with its own height.
        terminate();
    }
}

TEST_F(startup, TheMainMenuRunsFirstWithoutATransitionOnOneDisplayLink) {
    launch();
    runFrames(2);
    engine::Scene* running = director()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(dynamic_cast<engine::TransitionScene*>(running), nullptr);
    int menus = 0;
    for (engine::Node* child : running->getChildren()) {
        menus += dynamic_cast<MainMenu*>(child) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(menus, 1);
    // A single display link drives the frames, and three frames advance the director's total by
    // exactly three.
    EXPECT_EQ(host::RunLoop::main().getDisplayLinkCount(), 1u);
    const unsigned int frames = director()->getTotalFrames();
    runFrames(3);
    EXPECT_EQ(director()->getTotalFrames(), frames + 3);
}

/// The settings store's file as the platform keeps it.
host::PlistValue storeFile() {
    std::string error;
    auto contents = host::readPropertyListFile(host::defaultsStorePath(), error);
    // A missing or unreadable file gives a default PlistValue, and its error text is dropped.
    return contents ? *contents : host::PlistValue();
}

const host::PlistValue* storeValue(const host::PlistValue& store, const std::string& key) {
    // Searches the pairs one by one and returns the first with a matching key, or null if none
    // matches.
    for (const auto& [name, value] : store.dictionary) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

TEST_F(startup, AFirstRunWritesTheSevenSettingsAndALaterRunKeepsThem) {
    launch();
    const host::PlistValue first = storeFile();
    using Type = host::PlistValue::Type;
    const struct {
        const char* key;
        Type type;
        double value;
    } written[] = {{"effectON", Type::Boolean, 1},       {"effectsVolume", Type::Real, 1.0},
                   {"musicON", Type::Boolean, 1},        {"musicVolume", Type::Real, 1.0},
                   {"score", Type::Integer, 0},          {"best_score", Type::Integer, 0},
                   {"configAvailable", Type::Boolean, 1}};
    // Exactly seven keys, so any extra key written at start-up fails here.
    EXPECT_EQ(first.dictionary.size(), 7u);
    for (const auto& w : written) {
        SCOPED_TRACE(w.key);
        const host::PlistValue* value = storeValue(first, w.key);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, w.type);
        // Booleans read as 0 or 1 and integers are widened, so one double compare serves all three
        // types.
        const double read = w.type == Type::Boolean   ? value->boolean
                            : w.type == Type::Integer ? static_cast<double>(value->integer)
                                                      : value->real;
        EXPECT_EQ(read, w.value);
    }
    EXPECT_EQ(storeValue(first, "debug"), nullptr);

    // The player's best and switches change; then the process ends and a new one starts.
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    defaults->setIntegerForKey("best_score", 42);
    defaults->setBoolForKey("musicON", false);
    defaults->flush();
    // terminate, destroying the UserDefault instance and resetting the standard store clear
    // in-memory state, so the second launch can only learn the settings from the file.
    terminate();
    const std::string before = bundle.readFile(host::defaultsStorePath());
    engine::UserDefault::destroyInstance();
    host::DefaultsStore::resetStandard();

    launch();
    // The second launch must not rewrite the file: its bytes equal those left by the first run.
    EXPECT_EQ(bundle.readFile(host::defaultsStorePath()), before);
    defaults = engine::UserDefault::getInstance();
    EXPECT_EQ(defaults->getIntegerForKey("best_score"), 42);
    EXPECT_FALSE(defaults->getBoolForKey("musicON", true));
}

}  // namespace
