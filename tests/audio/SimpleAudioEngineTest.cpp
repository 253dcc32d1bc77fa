#include "engine/audio/ios/SimpleAudioEngine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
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
#include "tests/support/HangGuard.h"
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

/// Every facade call, each with whether it answered as a call that does nothing does.
struct FacadeCall {
    const char* name;
    std::function<bool(SimpleAudioEngine&)> answersNothing;
};

std::vector<FacadeCall> everyFacadeCall() {
    const auto done = [](const std::function<void(SimpleAudioEngine&)>& call) {
        return [call](SimpleAudioEngine& audio) {
            call(audio);
            return true;
        };
    };
    return {
        {"preloadBackgroundMusic", done([](auto& a) { a.preloadBackgroundMusic("m.mp3"); })},
        {"playBackgroundMusic", done([](auto& a) { a.playBackgroundMusic("m.mp3", true); })},
        {"stopBackgroundMusic", done([](auto& a) { a.stopBackgroundMusic(); })},
        {"pauseBackgroundMusic", done([](auto& a) { a.pauseBackgroundMusic(); })},
        {"resumeBackgroundMusic", done([](auto& a) { a.resumeBackgroundMusic(); })},
        {"rewindBackgroundMusic", done([](auto& a) { a.rewindBackgroundMusic(); })},
        {"willPlayBackgroundMusic", [](auto& a) { return !a.willPlayBackgroundMusic(); }},
        {"isBackgroundMusicPlaying", [](auto& a) { return !a.isBackgroundMusicPlaying(); }},
        {"getBackgroundMusicVolume", [](auto& a) { return a.getBackgroundMusicVolume() == 0.0f; }},
        {"setBackgroundMusicVolume", done([](auto& a) { a.setBackgroundMusicVolume(0.5f); })},
        {"getEffectsVolume", [](auto& a) { return a.getEffectsVolume() == 0.0f; }},
        {"setEffectsVolume", done([](auto& a) { a.setEffectsVolume(0.5f); })},
        {"playEffect", [](auto& a) { return a.playEffect("e.wav", false) == CD_MUTE; }},
        {"pauseEffect", done([](auto& a) { a.pauseEffect(1); })},
        {"pauseAllEffects", done([](auto& a) { a.pauseAllEffects(); })},
        {"resumeEffect", done([](auto& a) { a.resumeEffect(1); })},
        {"resumeAllEffects", done([](auto& a) { a.resumeAllEffects(); })},
        {"stopEffect", done([](auto& a) { a.stopEffect(1); })},
        {"stopAllEffects", done([](auto& a) { a.stopAllEffects(); })},
        {"preloadEffect", done([](auto& a) { a.preloadEffect("e.wav"); })},
        {"unloadEffect", done([](auto& a) { a.unloadEffect("e.wav"); })},
    };
}

// Once exit has begun stopping the sound output, no audio manager and so no platform engine can
// be made: a facade call made then (from a static object's destructor, say) does nothing,
// answers false, 0 or 0xFEEDBAB, and says so in one line naming the call.
TEST(SimpleAudioEngineExit, CallsOnceTheOutputHasStoppedDoNothingAndSaySo) {
    const char* const scenario = "first used once the output has stopped";
    if (freshRunScenario() == scenario) {
        // Made before the sound classes register their exit work, so it goes after all of it.
        static struct AfterTheOutputStops {
            ~AfterTheOutputStops() {
                for (const FacadeCall& call : everyFacadeCall()) {
                    if (!call.answersNothing(*SimpleAudioEngine::getInstance())) {
                        std::fprintf(stderr, "%s answered as if sound were there\n", call.name);
                        std::_Exit(3);
                    }
                }
            }
        } afterTheOutputStops;
        CDAudioManager::sharedManager();
        CDAudioManager::end();
        std::exit(0);
    }
    const FreshRun exited = runInFreshProgram(scenario);
    EXPECT_TRUE(WIFEXITED(exited.status) && WEXITSTATUS(exited.status) == 0)
        << "status " << exited.status << ":\n"
        << exited.output;
    const std::string said = "SimpleAudioEngine: no sound engine; ";
    std::vector<std::string> told;
    std::istringstream lines(exited.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(said, 0) == 0) {
            told.push_back(line.substr(said.size()));
        }
    }
    std::vector<std::string> expected;
    for (const FacadeCall& call : everyFacadeCall()) {
        expected.push_back(std::string(call.name) + " does nothing");
    }
    EXPECT_EQ(told, expected) << exited.output;
}

}  // namespace
}  // namespace audio
