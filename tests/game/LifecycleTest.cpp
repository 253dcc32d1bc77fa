#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/ios/SimpleAudioEngine.h"
#include "engine/io/UserDefault.h"
#include "game/SoundManager.h"
#include "host/input/InputScript.h"
#include "tests/game/GameFixture.h"
#include "tests/support/SoundFixtures.h"

// The platform starts the game by this name.
HOST_REGISTER_APPLICATION_DELEGATE(AppController);

namespace {

using startup_lifecycle = GameFixture;

TEST_F(startup_lifecycle, TheBackgroundStopsFramesAndMusicAndTheForegroundResumesAtFixedVolumes) {
    writeTone(bundle.path("Sounds/music.mp3"), host::SoundFileKind::Mp3, 2.0);
    audio::SimpleAudioEngine* facade = audio::SimpleAudioEngine::getInstance();
    // Music plays when the game leaves; the switch may change while it is away.
    for (bool musicOnReturn : {true, false}) {
        SCOPED_TRACE(musicOnReturn);
        launch();
        // The Director's purge at the end of a run takes the settings object with it.
        engine::UserDefault* defaults = engine::UserDefault::getInstance();
        runFrames(3);
        SoundManager::getInstance()->playMusic("music.mp3", true);
        ASSERT_TRUE(facade->isBackgroundMusicPlaying());

        const unsigned int frames = director()->getTotalFrames();
        const long long refreshes = host::RunLoop::main().getRefreshCount();
        host::Application::sharedApplication().enterBackground();
        runFrames(10);
        EXPECT_EQ(director()->getTotalFrames(), frames);
        EXPECT_EQ(host::RunLoop::main().getRefreshCount(), refreshes + 10);
        EXPECT_FALSE(facade->isBackgroundMusicPlaying());
        EXPECT_EQ(defaults->getFloatForKey("musicVolume", -1.0f), 0.0f);
        EXPECT_EQ(defaults->getFloatForKey("effectsVolume", -1.0f), 0.0f);
        EXPECT_EQ(facade->getBackgroundMusicVolume(), 0.0f);
        EXPECT_EQ(facade->getEffectsVolume(), 0.0f);

        defaults->setBoolForKey("musicON", musicOnReturn);
        host::Application::sharedApplication().enterForeground();
        runFrames(1);
        EXPECT_EQ(director()->getTotalFrames(), frames + 1);
        EXPECT_EQ(director()->getDeltaTime(), 0.0f);
        EXPECT_FLOAT_EQ(facade->getBackgroundMusicVolume(), 0.4f);
        EXPECT_FLOAT_EQ(facade->getEffectsVolume(), 0.6f);
        EXPECT_FLOAT_EQ(defaults->getFloatForKey("musicVolume"), 0.4f);
        EXPECT_FLOAT_EQ(defaults->getFloatForKey("effectsVolume"), 0.6f);
        EXPECT_EQ(facade->isBackgroundMusicPlaying(), musicOnReturn);

        SoundManager::getInstance()->stopMusic();
        defaults->setBoolForKey("musicON", true);
        terminate();
    }
}

TEST_F(startup_lifecycle, TapScriptLinesSendTheGameToTheBackgroundAndBack) {
    host::ApplicationConfig config;
    config.headless = true;
    config.frames = 40;
    config.touchScript = host::InputScript::parse("background 10\nforeground 25\n");

    // The Director's frame count as each refresh begins, before its display link fires.
    auto active = std::make_shared<bool>(true);
    auto frames = std::make_shared<std::vector<unsigned int>>();
    std::shared_ptr<std::function<void()>> probe = std::make_shared<std::function<void()>>();
    *probe = [active, frames, weak = std::weak_ptr<std::function<void()>>(probe)] {
        auto self = weak.lock();
        if (!*active || !self) {
            return;
        }
        engine::Director* director = engine::Director::getExistingInstance();
        frames->push_back(director != nullptr ? director->getTotalFrames() : 0);
        host::RunLoop::main().addOperation([self] { (*self)(); });
    };
    host::RunLoop::main().addOperation([probe] { (*probe)(); });

    EXPECT_EQ(host::applicationMain(0, nullptr, "AppController", config), 0);
    *active = false;
    runFrames(1);
    CCDirectorCaller::destroy();

    // frames[r - 1] was read at refresh r. The frame of refresh 9 is the last before the
    // background; back at refresh 25, the new display link fires from the next refresh on.
    ASSERT_EQ(frames->size(), 40u);
    EXPECT_EQ((*frames)[8] + 1, (*frames)[9]);
    for (int refresh = 10; refresh <= 26; ++refresh) {
        EXPECT_EQ((*frames)[refresh - 1], (*frames)[9]) << refresh;
    }
    EXPECT_EQ((*frames)[39], (*frames)[25] + 14);
}

}  // namespace
