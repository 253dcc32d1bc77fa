#include "engine/audio/ios/SimpleAudioEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/ios/CDAudioManager.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/audio/ios/SimpleAudioEngineIos.h"
#include "host/app/AssertionHandler.h"
#include "host/audio/AudioDevice.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"

namespace audio {
namespace {

using host::SoundFileKind;

// The facade lives to the end of the process; the guard ends the engine and the manager behind
// it after each test.
class SimpleAudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeTone(bundle.path("Sounds/eat.mp3"), SoundFileKind::Mp3, 0.3);
        writeTone(bundle.path("Sounds/win.wav"), SoundFileKind::Wav16, 0.3);
        writeTone(bundle.path("Sounds/music.mp3"), SoundFileKind::Mp3, 2.0, 22050, 2);
    }
    CDSoundEngine* effects() { return CDAudioManager::sharedManager()->soundEngine(); }

    SoundGuard soundGuard;
    TempBundle bundle;
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
};

TEST_F(SimpleAudioEngineTest, VolumesAreClampedToZeroToOne) {
    struct Case {
        float given;
        float stored;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        audio->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.stored) << c.given;
        audio->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.stored) << c.given;
    }
}

TEST_F(SimpleAudioEngineTest, AMissingEffectIsRefusedAndLeavesItsIdFree) {
    EXPECT_EQ(audio->playEffect("Sounds/none.mp3"), CD_MUTE);
    EXPECT_EQ(audio->playEffect(""), CD_MUTE);
    EXPECT_EQ(audio->playEffect(nullptr), CD_MUTE);
    const unsigned int played = audio->playEffect("Sounds/eat.mp3");
    EXPECT_NE(played, CD_MUTE);
    EXPECT_NE(played, CD_NO_SOURCE);
    EXPECT_TRUE(effects()->validateBufferId(0));
    EXPECT_FALSE(effects()->validateBufferId(1));
}

TEST_F(SimpleAudioEngineTest, EveryFailureLineNamesTheFileAskedFor) {
    bundle.writeFile("Sounds/junk.mp3", std::string(2000, 'Z'));
    bundle.writeFile("Sounds/junk.wav", "RIFF\x10\0\0\0WAVEjunkjunk");
    bundle.writeFile("Sounds/empty.mp3", "");
    const struct {
        const char* call;
        std::function<void(const char*)> ask;
    } calls[] = {
        {"playEffect", [this](const char* name) { EXPECT_EQ(audio->playEffect(name), CD_MUTE); }},
        {"preloadEffect", [this](const char* name) { audio->preloadEffect(name); }},
        {"playBackgroundMusic",
         [this](const char* name) { audio->playBackgroundMusic(name, true); }},
        {"preloadBackgroundMusic",
         [this](const char* name) { audio->preloadBackgroundMusic(name); }},
    };
    // Each music call names another file than the one before: a source asked again for the file
    // it holds only rewinds.
    const struct {
        const char* name;
        bool present;
    } files[] = {{"none.mp3", false}, {"junk.mp3", true}, {"junk.wav", true}, {"empty.mp3", true}};
    for (const auto& call : calls) {
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(call.call) + " " + file.name);
            testing::internal::CaptureStdout();
            call.ask((std::string("Sounds/") + file.name).c_str());
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_FALSE(printed.empty());
            std::istringstream lines(printed);
            for (std::string line; std::getline(lines, line);) {
                EXPECT_NE(line.find(file.name), std::string::npos) << line;
                // A line saying that a file which is there does not exist misleads.
                if (file.present) {
                    EXPECT_EQ(line.find("not exist"), std::string::npos) << line;
                }
            }
        }
    }
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, AnEffectPlayedTwiceIsLoadedOnce) {
    const unsigned int first = audio->playEffect("Sounds/win.wav", false, 1.0f, 0.0f, 1.0f);
    const unsigned int second = audio->playEffect("Sounds/win.wav");
    EXPECT_NE(first, CD_MUTE);
    EXPECT_NE(second, CD_MUTE);
    EXPECT_NE(first, second);
    EXPECT_TRUE(effects()->validateBufferId(0));
    EXPECT_FALSE(effects()->validateBufferId(1));
    audio->preloadEffect("Sounds/eat.mp3");
    EXPECT_TRUE(effects()->validateBufferId(1));
    audio->unloadEffect("Sounds/eat.mp3");
    EXPECT_FALSE(effects()->validateBufferId(1));
    audio->pauseEffect(first);
    audio->resumeEffect(first);
    audio->stopEffect(second);
    audio->stopEffect(CD_MUTE);
    audio->pauseAllEffects();
    audio->resumeAllEffects();
    audio->stopAllEffects();
}

TEST_F(SimpleAudioEngineTest, MusicPlaysPausesResumesAndStops) {
    audio->preloadBackgroundMusic("Sounds/music.mp3");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("Sounds/music.mp3", true);
    EXPECT_TRUE(audio->willPlayBackgroundMusic());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->rewindBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, TheFirstCallMakesThePlatformEngineTheManagerAndTheBuffers) {
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateUninitialised);
    audio->setEffectsVolume(0.5f);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateInitialised);
    std::vector<std::string> reports;
    host::setAssertionHandler([&](const char* message) { reports.push_back(message); });
    // The handler is the process's: nothing may leave the test before it is put back.
    ios::SimpleAudioEngine* second = ios::SimpleAudioEngine::alloc();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(reports, std::vector<std::string>{kCDSecondSingletonMessage});
    if (second) {
        second->release();
    }
    // The second instance shared the first one's manager and buffers, and left them.
    EXPECT_EQ(audio->getEffectsVolume(), 0.5f);
    EXPECT_NE(audio->playEffect("Sounds/win.wav"), CD_MUTE);

    CDAudioManager* secondManager = CDAudioManager::alloc(kAMM_FxOnly);
    host::setAssertionHandler(nullptr);
    EXPECT_EQ(reports.size(), 2u);
    ASSERT_NE(secondManager, nullptr);
    secondManager->release();
}

TEST(SimpleAudioEngineWithoutDevice, EveryCallIsSilentAndNothingBreaks) {
    SoundGuard soundGuard;
    TempBundle bundle;
    writeTone(bundle.path("eat.wav"), SoundFileKind::Wav16, 0.1);
    writeTone(bundle.path("music.wav"), SoundFileKind::Wav16, 0.5);
    host::AudioDevice::setUnavailable(true);
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    audio->preloadEffect("eat.wav");
    EXPECT_EQ(audio->playEffect("eat.wav"), CD_MUTE);
    audio->playBackgroundMusic("music.wav", true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->setBackgroundMusicVolume(0.3f);
    audio->setEffectsVolume(0.3f);
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    audio->stopBackgroundMusic();
    audio->stopAllEffects();
    audio->unloadEffect("eat.wav");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

}  // namespace
}  // namespace audio
