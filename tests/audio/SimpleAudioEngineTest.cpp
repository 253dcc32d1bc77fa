#include "engine/audio/ios/SimpleAudioEngine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/ios/CDAudioManager.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/audio/ios/SimpleAudioEngineIos.h"
#include "host/app/AssertionHandler.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioPlayer.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/CleanExit.h"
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

// A bare end of the audio manager, which any thread may call, ends the manager the facade plays
// through: the facade follows it, playing its next call through the next manager, where the
// effects it had loaded are loaded again as they are asked for.
TEST_F(SimpleAudioEngineTest, TheFacadeFollowsTheManagerAcrossAnEndOnAnyThread) {
    const struct {
        const char* where;
        std::function<void()> end;
    } cases[] = {
        {"ended here", [] { CDAudioManager::end(); }},
        {"ended on another thread", [] { std::thread([] { CDAudioManager::end(); }).join(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        audio->preloadEffect("Sounds/eat.mp3");
        audio->playBackgroundMusic("Sounds/music.mp3", true);
        c.end();
        const unsigned int played = audio->playEffect("Sounds/eat.mp3");
        EXPECT_NE(played, CD_MUTE);
        EXPECT_NE(played, CD_NO_SOURCE);
        EXPECT_TRUE(effects()->validateBufferId(0));
        EXPECT_FALSE(audio->isBackgroundMusicPlaying());
        audio->playBackgroundMusic("Sounds/music.mp3", true);
        EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    }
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

// Once exit has begun stopping the sound output, there is no platform engine to be had: a facade
// call made then (from a static object's destructor, say) does nothing, answers false, 0 or
// 0xFEEDBAB, and says so in one line naming the call. That holds whether the game's engine was
// made at launch and still plays, or the first use comes then.
TEST(SimpleAudioEngineExit, CallsOnceTheOutputHasStoppedDoNothingAndSaySo) {
    const struct {
        const char* scenario;
        std::function<void()> atLaunch;
    } cases[] = {
        {"the game's engine, made at launch",
         [] {
             SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
             audio->preloadEffect(shippedSound("yum.mp3").c_str());
             audio->playEffect(shippedSound("yum.mp3").c_str(), true);
             audio->playBackgroundMusic(shippedSound("bg_menu_main.mp3").c_str(), true);
         }},
        {"first used once the output has stopped",
         [] {
             CDAudioManager::sharedManager();
             CDAudioManager::end();
         }},
    };
    for (const auto& c : cases) {
        if (freshRunScenario() == c.scenario) {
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
            c.atLaunch();
            std::exit(0);
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const FreshRun exited = runInFreshProgram(c.scenario);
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
}

void playMusicAtExit() {
    SimpleAudioEngine::getInstance()->playBackgroundMusic(shippedSound("bg_game1.mp3").c_str(),
                                                          true);
}

/// Made before the sound classes register their exit work, so it goes after all of it: by then
/// no music may play, and no player's streaming thread may turn.
struct NoMusicOnceTheOutputStops {
    ~NoMusicOnceTheOutputStops() {
        const CDAudioManager* manager = CDAudioManager::sharedManagerIfMade();
        if (manager && manager->isBackgroundMusicPlaying()) {
            std::fputs("music plays once the output has stopped\n", stderr);
            std::_Exit(3);
        }
        for (int turn = 0; turn < 5; ++turn) {
            host::AudioPlayer::waitForStreamTurns();
        }
    }
};

// Exit-time code plays music: an atexit handler registered once the manager was made, or a static
// object's destructor, while the game's music plays. The player made then, as exit runs, ends
// with the output's stop like every other, before OpenAL is taken down.
TEST(SimpleAudioEngineExit, MusicStartedByExitTimeCodeEndsWithTheOutput) {
    const auto playTheGamesMusic = [] {
        SimpleAudioEngine::getInstance()->playBackgroundMusic(
            shippedSound("bg_menu_main.mp3").c_str(), true);
    };
    expectCleanExits({
        {"an atexit handler plays music", 4,
         [&] {
             static const NoMusicOnceTheOutputStops noMusic;
             SimpleAudioEngine::getInstance()->setEffectsVolume(1.0f);
             std::atexit(playMusicAtExit);
             playTheGamesMusic();
         }},
        {"a static object's destructor plays music", 4,
         [&] {
             static const NoMusicOnceTheOutputStops noMusic;
             SimpleAudioEngine::getInstance()->setEffectsVolume(1.0f);
             static const struct PlaysAtExit {
                 ~PlaysAtExit() { playMusicAtExit(); }
             } playsAtExit;
             playTheGamesMusic();
         }},
    });
}

// The game's engine, made at launch, plays effects on the main thread while another thread exits
// (a load's observer or a fatal-error handler calling exit, say). A play that meets the output's
// stop is refused with 0xFEEDBAB and never reaches OpenAL while the process takes it down; from
// the stop on, every play is refused so and says so.
TEST(SimpleAudioEngineExit, PlaysWhileAnotherThreadExitsAreRefusedFromTheOutputsStop) {
    const char* const scenario = "another thread exits while this one plays";
    if (freshRunScenario() == scenario) {
        // Made before the sound classes register their exit work, so it goes after all of it:
        // the process ends only once this thread has seen the stop.
        static struct AfterTheOutputStops {
            std::atomic<bool> seen{false};
            ~AfterTheOutputStops() {
                while (!seen.load()) {
                    std::this_thread::yield();
                }
            }
        } afterTheOutputStops;
        static std::atomic<int> played{0};
        SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
        const std::string effect = shippedSound("yum.mp3");
        audio->preloadEffect(effect.c_str());
        std::thread([] {
            while (played.load() < 3) {
                std::this_thread::yield();
            }
            std::exit(0);
        }).detach();
        for (unsigned int sound = 0; sound != CD_MUTE; ++played) {
            sound = audio->playEffect(effect.c_str());
            if (sound == CD_NO_SOURCE || (sound == CD_MUTE && played.load() < 3)) {
                std::fprintf(stderr, "a play answered 0x%X\n", sound);
                std::_Exit(3);
            }
        }
        if (audio->playEffect(effect.c_str()) != CD_MUTE) {
            std::fputs("a play after the stop was not refused\n", stderr);
            std::_Exit(3);
        }
        afterTheOutputStops.seen.store(true);
        // The exiting thread ends the process.
        for (;;) {
            pause();
        }
    }
    for (int run = 0; run < 8; ++run) {
        const FreshRun exited = runInFreshProgram(scenario);
        EXPECT_TRUE(WIFEXITED(exited.status) && WEXITSTATUS(exited.status) == 0)
            << "status " << exited.status << ":\n"
            << exited.output;
        EXPECT_NE(exited.output.find("SimpleAudioEngine: no sound engine; playEffect does nothing"),
                  std::string::npos)
            << exited.output;
    }
}

// The game plays an effect, ends the platform engine and plays again on the main thread (leaving
// a level, say) while another thread exits. What the engine keeps for the process (its lock, the
// effects' buffers and the sound engine they are in) is the main thread's to the end: the exiting
// thread takes none of it down under the main thread's calls.
TEST(SimpleAudioEngineExit, TheEngineMayBeEndedAndPlayedAgainWhileAnotherThreadExits) {
    expectCleanExits({
        {"another thread exits while this one ends the engine and plays", 4,
         [] {
             static std::atomic<int> rounds{0};
             std::thread([] {
                 while (rounds.load() < 3) {
                     std::this_thread::yield();
                 }
                 std::exit(0);
             }).detach();
             const std::string effect = shippedSound("yum.mp3");
             // The exiting thread ends the process.
             for (;; ++rounds) {
                 SimpleAudioEngine::getInstance()->playEffect(effect.c_str());
                 ios::SimpleAudioEngine::end();
             }
         }},
    });
}

}  // namespace
}  // namespace audio
