#include "engine/audio/ios/CDAudioManager.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/ios/CDBufferLoadRequest.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/audio/ios/CDSoundSource.h"
#include "engine/core/AutoreleasePool.h"
#include "host/app/Clock.h"
#include "host/app/NotificationCenter.h"
#include "host/app/RunLoop.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioPlayer.h"
#include "host/audio/AudioSession.h"
#include "host/audio/OpenAL.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/CleanExit.h"
#include "tests/support/DestructionLog.h"
#include "tests/support/HangGuard.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"
#include "tests/support/Threads.h"
#include "tests/support/WaitUntil.h"

namespace audio {
namespace {

using host::SoundFileKind;

// The manager is the process's one, made by the first sharedManager; the guard ends it after
// each test, so the next one makes it afresh.
class CDAudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeTone(bundle.path("music.wav"), SoundFileKind::Wav16, 2.0, 22050, 2);
        writeTone(bundle.path("other.mp3"), SoundFileKind::Mp3, 2.0, 22050, 1);
        writeTone(bundle.path("short.wav"), SoundFileKind::Wav16, 0.3, 22050, 1);
    }
    CDAudioManager* manager() { return CDAudioManager::sharedManager(); }
    CDLongAudioSource* music() { return manager()->backgroundMusic(); }
    double musicTime() { return music()->audioSourcePlayer()->currentTime(); }

    SoundGuard soundGuard;
    TempBundle bundle;
};

TEST_F(CDAudioManagerTest, TheSharedManagerIsAnnouncedOnceAndMayBeAskedForByItsObserver) {
    int notices = 0;
    CDAudioManager* seen = nullptr;
    host::NotificationCenter::defaultCenter().addObserver(
        &notices, kCDN_AudioManagerInitialised, [&](const host::Notification&) {
            ++notices;
            seen = CDAudioManager::sharedManager();
        });
    CDAudioManager* shared = CDAudioManager::sharedManager();
    EXPECT_EQ(CDAudioManager::sharedManager(), shared);
    host::NotificationCenter::defaultCenter().removeObserver(&notices);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(seen, shared);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateInitialised);
    EXPECT_EQ(shared->mode(), kAMM_FxPlusMusicIfNoOtherAudio);
    EXPECT_TRUE(shared->willPlayBackgroundMusic());
    EXPECT_EQ(host::AudioSession::sharedInstance().category(),
              host::AudioSessionCategory::SoloAmbient);
    EXPECT_TRUE(shared->soundEngine()->functioning());
}

TEST_F(CDAudioManagerTest, ModesPickTheCategoryAndWhetherMusicMayPlay) {
    struct Case {
        int mode;
        bool otherAudio;
        host::AudioSessionCategory category;
        bool music;
    } cases[] = {
        {kAMM_FxOnly, false, host::AudioSessionCategory::Ambient, false},
        {kAMM_FxPlusMusic, true, host::AudioSessionCategory::SoloAmbient, true},
        {kAMM_FxPlusMusicIfNoOtherAudio, false, host::AudioSessionCategory::SoloAmbient, true},
        {kAMM_FxPlusMusicIfNoOtherAudio, true, host::AudioSessionCategory::Ambient, false},
        {kAMM_MediaPlayback, false, host::AudioSessionCategory::Playback, true},
        {kAMM_PlayAndRecord, false, host::AudioSessionCategory::PlayAndRecord, true},
        {17, true, host::AudioSessionCategory::Ambient, false},
    };
    for (const Case& c : cases) {
        host::AudioSession::sharedInstance().setOtherAudioPlaying(c.otherAudio);
        manager()->setMode(c.mode);
        EXPECT_EQ(host::AudioSession::sharedInstance().category(), c.category) << c.mode;
        EXPECT_EQ(manager()->willPlayBackgroundMusic(), c.music) << c.mode;
    }
}

TEST_F(CDAudioManagerTest, PlayingTheLoadedFileAgainRestartsItFromTheBeginning) {
    manager()->playBackgroundMusic("music.wav", true);
    // Past the first second of the two: the music plays on while the test reads it, so a restart
    // is told from going on by the half of the file it lands in, not by a short span of time.
    ASSERT_TRUE(waitUntil([&] { return musicTime() > 1.0; }));
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    manager()->playBackgroundMusic("music.wav", true);
    EXPECT_LT(musicTime(), 1.0);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    ASSERT_TRUE(waitUntil([&] { return musicTime() > 0.05; }));
}

TEST_F(CDAudioManagerTest, PauseAndResumeContinueButStopThenResumeDoesNothing) {
    manager()->playBackgroundMusic("music.wav", false);
    ASSERT_TRUE(waitUntil([&] { return musicTime() > 0.3; }));
    manager()->pauseBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_TRUE(music()->paused());
    const double pausedAt = musicTime();
    EXPECT_GT(pausedAt, 0.25);
    manager()->resumeBackgroundMusic();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    ASSERT_TRUE(waitUntil([&] { return musicTime() > pausedAt + 0.1; }));

    manager()->stopBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    const double stoppedAt = musicTime();
    EXPECT_GT(stoppedAt, 0.3);
    manager()->resumeBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    // The streaming thread may still report the last moment before the stop took hold, but the
    // stopped music keeps its time: it never goes back to the start.
    EXPECT_GE(musicTime(), stoppedAt);
}

TEST_F(CDAudioManagerTest, AVolumeSetBeforeAnyLoadAppliesAtTheLoad) {
    music()->setVolume(0.25f);
    EXPECT_EQ(music()->audioSourcePlayer(), nullptr);
    manager()->preloadBackgroundMusic("music.wav");
    ASSERT_NE(music()->audioSourcePlayer(), nullptr);
    EXPECT_FLOAT_EQ(music()->audioSourcePlayer()->volume(), 0.25f);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    music()->setVolume(0.5f);
    EXPECT_FLOAT_EQ(music()->audioSourcePlayer()->volume(), 0.5f);
}

TEST_F(CDAudioManagerTest, AmbientModeNeverStartsMusicEvenByASameFileRestart) {
    host::AudioSession::sharedInstance().setOtherAudioPlaying(true);
    ASSERT_FALSE(manager()->willPlayBackgroundMusic());
    manager()->playBackgroundMusic("music.wav", true);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->playBackgroundMusic("music.wav", true);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->pauseBackgroundMusic();
    manager()->resumeBackgroundMusic();
    manager()->rewindBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, MutedMusicStaysSilentThroughRestartsAndUnmutingRestoresItsVolume) {
    manager()->playBackgroundMusic("music.wav", true);
    music()->setVolume(0.6f);
    manager()->setMute(true);
    EXPECT_FLOAT_EQ(music()->audioSourcePlayer()->volume(), 0.0f);
    EXPECT_TRUE(manager()->soundEngine()->mute());
    manager()->playBackgroundMusic("music.wav", true);
    EXPECT_FLOAT_EQ(music()->audioSourcePlayer()->volume(), 0.0f);
    manager()->setMute(false);
    EXPECT_FLOAT_EQ(music()->audioSourcePlayer()->volume(), 0.6f);
}

TEST_F(CDAudioManagerTest, DisablingStopsMusicAndRewindsIt) {
    manager()->playBackgroundMusic("music.wav", true);
    ASSERT_TRUE(waitUntil([&] { return musicTime() > 0.2; }));
    manager()->setEnabled(false);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_LT(musicTime(), 0.01);
    manager()->playBackgroundMusic("other.mp3", true);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->setEnabled(true);
    manager()->playBackgroundMusic("other.mp3", true);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, MusicThatEndsIsReportedOnTheMainThread) {
    int finished = 0;
    engine::Ref* listener = nullptr;
    manager()->setBackgroundMusicCompletionListener(listener, [&](engine::Ref*) { ++finished; });
    manager()->playBackgroundMusic("short.wav", false);
    ASSERT_TRUE(waitUntil([&] { return !manager()->isBackgroundMusicPlaying(); }));
    EXPECT_EQ(finished, 0);
    host::RunLoop::main().runRefreshes(1);
    EXPECT_EQ(finished, 1);
}

// A one-shot completion selector sets none in its own call, which lets go of the closure that
// runs and of its listener: the call finishes with both.
TEST_F(CDAudioManagerTest, ACompletionSelectorMayClearItselfWhileItRuns) {
    std::vector<std::string> heard;
    const std::string words = "the selector still reads what it captured";
    struct Listener : engine::Ref {};
    auto* listener = new Listener();
    manager()->setBackgroundMusicCompletionListener(
        listener, [this, &heard, words](engine::Ref* from) {
            manager()->setBackgroundMusicCompletionListener(nullptr, nullptr);
            heard.push_back(words + " " + std::to_string(from->getReferenceCount()));
        });
    listener->release();
    manager()->cdAudioSourceDidFinishPlaying(nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{words + " 1"});
    manager()->cdAudioSourceDidFinishPlaying(nullptr);
    EXPECT_EQ(heard.size(), 1u);
}

// A selector that shuts sound down when the music ends lets go of the manager that keeps it, in
// its own call, whether the music ran to its end or the end was reported directly. The call
// finishes with the manager, which goes once it returns; the next use makes a new one.
TEST_F(CDAudioManagerTest, ACompletionSelectorMayEndTheManager) {
    struct Case {
        const char* name;
        std::function<void()> finishMusic;
    };
    const std::vector<Case> cases = {
        {"reported directly", [this] { manager()->cdAudioSourceDidFinishPlaying(music()); }},
        {"played to its end",
         [this] {
             manager()->playBackgroundMusic("short.wav", false);
             ASSERT_TRUE(waitUntil([&] { return !manager()->isBackgroundMusicPlaying(); }));
             host::RunLoop::main().runRefreshes(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> heard;
        const std::string words = "the selector still reads what it captured";
        CDAudioManager* ended = manager();
        ended->setBackgroundMusicCompletionListener(nullptr, [&heard, words](engine::Ref*) {
            CDAudioManager::end();
            heard.push_back(words);
        });
        c.finishMusic();
        EXPECT_EQ(heard, std::vector<std::string>{words});
        EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateUninitialised);
        EXPECT_NE(manager(), nullptr);
    }
}

TEST_F(CDAudioManagerTest, AMusicFileThatCannotBeOpenedLeavesTheSourceSilent) {
    bundle.writeFile("broken.mp3", std::string(300, '\x11'));
    manager()->playBackgroundMusic("broken.mp3", true);
    EXPECT_EQ(music()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->pauseBackgroundMusic();
    manager()->resumeBackgroundMusic();
    manager()->rewindBackgroundMusic();
    manager()->stopBackgroundMusic();
    manager()->playBackgroundMusic("", false);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, APlayDuringAnInterruptionIsRefusedAndBringsTheContextBack) {
    CDSoundEngine* effects = manager()->soundEngine();
    std::vector<std::int16_t> tone = toneSamples(0.2, 22050, 1);
    ASSERT_TRUE(effects->loadBufferFromData(0, tone.data(), host::al::kFormatMono16,
                                            static_cast<int>(tone.size() * 2), 22050));
    manager()->playBackgroundMusic("music.wav", true);
    int badContext = 0;
    host::NotificationCenter::defaultCenter().addObserver(
        &badContext, kCDN_BadAlContext, [&](const host::Notification&) { ++badContext; });

    host::AudioSession::sharedInstance().beginInterruption();
    EXPECT_TRUE(manager()->interrupted());
    EXPECT_EQ(host::al::getCurrentContext(), nullptr);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());

    EXPECT_EQ(effects->playSound(0, 0, 1, 0, 1, false), CD_NO_SOURCE);
    EXPECT_EQ(badContext, 1);
    EXPECT_FALSE(manager()->interrupted());
    EXPECT_EQ(host::al::getCurrentContext(), effects->openALContext());
    EXPECT_NE(effects->playSound(0, 0, 1, 0, 1, false), CD_NO_SOURCE);
    host::NotificationCenter::defaultCenter().removeObserver(&badContext);
}

TEST_F(CDAudioManagerTest, TheEndOfAnInterruptionRestartsMusicAndTheContext) {
    manager()->playBackgroundMusic("music.wav", true);
    host::AudioSession::sharedInstance().beginInterruption();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    host::AudioSession::sharedInstance().endInterruption();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_TRUE(manager()->audioSessionActive());
    EXPECT_EQ(host::al::getCurrentContext(), manager()->soundEngine()->openALContext());
}

TEST_F(CDAudioManagerTest, AnInterruptionBegunOnThePlatformsThreadAndEndedHereIsOver) {
    manager()->playBackgroundMusic("short.wav", true);
    std::thread([] { host::AudioSession::sharedInstance().beginInterruption(); }).join();
    host::AudioSession::sharedInstance().endInterruption();
    host::RunLoop::main().runRefreshes(2);
    EXPECT_FALSE(manager()->interrupted());
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(host::al::getCurrentContext(), manager()->soundEngine()->openALContext());
}

// The loader thread's loads reach the sound engine's context whatever the main thread has
// current: none during an interruption, and another one or none by turns while interruptions
// come and go. Ids past the table make the loader grow it meanwhile.
TEST_F(CDAudioManagerTest, SoundsAskedForDuringOrAcrossInterruptionsLoadAndPlayOnceTheyEnd) {
    writeTone(bundle.path("tick.wav"), SoundFileKind::Wav16, 0.01, 22050, 1);
    CDSoundEngine* effects = manager()->soundEngine();
    host::AudioSession& session = host::AudioSession::sharedInstance();
    const auto loadedIn = [effects](int first, int count) {
        int loaded = 0;
        for (int id = first; id < first + count; ++id) {
            loaded += effects->validateBufferId(id) ? 1 : 0;
        }
        return loaded;
    };
    const auto plays = [effects](int soundId) {
        const unsigned int source = effects->playSound(soundId, 0, 1, 0, 1, false);
        return source != CD_MUTE && source != CD_NO_SOURCE;
    };

    session.beginInterruption();
    ASSERT_TRUE(loadAsynchronously(effects, "tick.wav", 0, 10, [] {}));
    session.endInterruption();
    EXPECT_EQ(loadedIn(0, 10), 10);
    EXPECT_TRUE(plays(9));

    constexpr int kBatches = 40;
    bool interrupted = false;
    for (int batch = 0; batch < kBatches; ++batch) {
        ASSERT_TRUE(loadAsynchronously(effects, "tick.wav", 60 + 10 * batch, 10, [&] {
            interrupted = !interrupted;
            interrupted ? session.beginInterruption() : session.endInterruption();
        }));
    }
    if (interrupted) {
        session.endInterruption();
    }
    EXPECT_FALSE(manager()->interrupted());
    EXPECT_EQ(loadedIn(60, 10 * kBatches), 10 * kBatches);
    EXPECT_TRUE(plays(60 + 10 * kBatches - 1));
}

TEST_F(CDAudioManagerTest, FailingActivationsAreRetriedHalfASecondApartAtMostTenTimes) {
    struct Case {
        int failures;
        std::size_t sleeps;
        bool active;
    } cases[] = {{0, 0, true}, {3, 3, true}, {-1, 10, false}};
    host::Clock::setVirtual(true);
    for (const Case& c : cases) {
        host::Clock::takeRecordedSleeps();
        host::AudioSession::sharedInstance().failActivations(c.failures);
        manager()->audioSessionInterrupted();
        manager()->audioSessionResumed();
        const std::vector<double> sleeps = host::Clock::takeRecordedSleeps();
        EXPECT_EQ(sleeps.size(), c.sleeps) << c.failures;
        for (double sleep : sleeps) {
            EXPECT_DOUBLE_EQ(sleep, 0.5);
        }
        EXPECT_EQ(manager()->audioSessionActive(), c.active) << c.failures;
        EXPECT_EQ(host::al::getCurrentContext(), manager()->soundEngine()->openALContext());
    }
    host::AudioSession::sharedInstance().failActivations(0);
    host::Clock::setVirtual(false);
}

TEST_F(CDAudioManagerTest, ResigningWithStopPlayResumesWhatPlayed) {
    manager()->setResignBehavior(kAMRBStopPlay, true);
    manager()->playBackgroundMusic("music.wav", true);
    host::Notification resign;
    resign.name = "UIApplicationWillResignActiveNotification";
    host::NotificationCenter::defaultCenter().postNotification(resign);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_TRUE(music()->systemPaused());
    EXPECT_EQ(host::AudioSession::sharedInstance().category(), host::AudioSessionCategory::Ambient);
    host::Notification active;
    active.name = "UIApplicationDidBecomeActiveNotification";
    host::NotificationCenter::defaultCenter().postNotification(active);
    // A stopped source does not resume: what plays after resigning stays as it was.
    EXPECT_FALSE(music()->systemPaused());
    EXPECT_EQ(host::AudioSession::sharedInstance().category(),
              host::AudioSessionCategory::SoloAmbient);
}

TEST_F(CDAudioManagerTest, TheAnnouncementLeavesTheClassFreeForCallsItsObserversWaitFor) {
    runUnderHangGuard([] {
        // An observer of the announcement removes an observer whose call, on another thread,
        // asks for the manager's state meanwhile; the removal waits for that call.
        auto& center = host::NotificationCenter::defaultCenter();
        int busy = 0;
        int announced = 0;
        std::promise<void> busyCallRuns;
        std::atomic<bool> announcing{false};
        int stateSeen = -1;
        center.addObserver(&busy, "busy", [&](const host::Notification&) {
            busyCallRuns.set_value();
            while (!announcing.load()) {
                std::this_thread::yield();
            }
            stateSeen = CDAudioManager::sharedManagerState();
        });
        center.addObserver(&announced, kCDN_AudioManagerInitialised,
                           [&](const host::Notification&) {
                               announcing.store(true);
                               center.removeObserver(&busy);
                           });
        std::thread busyThread([&] {
            center.postNotification(host::Notification{"busy", nullptr, {}});
        });
        busyCallRuns.get_future().wait();
        EXPECT_NE(CDAudioManager::sharedManager(), nullptr);
        busyThread.join();
        center.removeObserver(&announced);
        EXPECT_EQ(stateSeen, kAMStateInitialised);
    });
}

TEST_F(CDAudioManagerTest, EndingTheManagerLeavesTheClassFreeForObserversOfItsLoads) {
    runUnderHangGuard([this] {
        // The manager's sound engine waits for its load, whose observer asks for the manager's
        // state once the end has begun.
        CDAudioManager* shared = manager();
        // The manager then holds the only reference to its sound engine.
        engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        auto& center = host::NotificationCenter::defaultCenter();
        int observer = 0;
        std::atomic<bool> ending{false};
        int stateSeen = -1;
        center.addObserver(&observer, kCDN_AsynchLoadComplete, [&](const host::Notification&) {
            while (!ending.load()) {
                std::this_thread::yield();
            }
            // Time for the end to reach its wait for this call.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stateSeen = CDAudioManager::sharedManagerState();
        });
        shared->soundEngine()->loadBuffersAsynchronously(
            {CDBufferLoadRequest::create(0, "short.wav")});
        ending.store(true);
        CDAudioManager::end();
        center.removeObserver(&observer);
        EXPECT_EQ(stateSeen, kAMStateUninitialised);
    });
}

// An observer of a load's end runs on the sound engine's loader thread, which cannot wait for
// itself: ending the manager there runs the loads still waiting first, and hands the manager over
// to the main thread, where it goes, its engine and the loader thread with it, at the run loop's
// next turn.
TEST_F(CDAudioManagerTest,
       EndingTheManagerFromAnObserverOfItsLoadsFinishesTheLoadsAndLeavesNoThread) {
    runUnderHangGuard([this] {
        writeTone(bundle.path("tick.wav"), SoundFileKind::Wav16, 0.01, 22050, 1);
        const long threadsBefore = threadsInProcess();
        CDAudioManager* shared = manager();
        // The manager then holds the only reference to its sound engine.
        engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        auto& center = host::NotificationCenter::defaultCenter();
        int watcher = 0;
        std::atomic<int> announced{0};
        std::atomic<bool> ended{false};
        // The loads after the first are asked for before it ends: the end finds them waiting.
        std::promise<void> asked;
        const std::shared_future<void> allAsked = asked.get_future().share();
        center.addObserver(&announced, kCDN_AsynchLoadComplete,
                           [&](const host::Notification&) { ++announced; });
        center.addObserver(&watcher, kCDN_AsynchLoadComplete, [&](const host::Notification&) {
            allAsked.wait();
            host::NotificationCenter::defaultCenter().removeObserver(&watcher);
            CDAudioManager::end();
            ended.store(true);
        });
        for (int id = 0; id < 4; ++id) {
            shared->soundEngine()->loadBuffersAsynchronously(
                {CDBufferLoadRequest::create(id, "tick.wav")});
        }
        asked.set_value();
        ASSERT_TRUE(waitUntil([&] { return ended.load() && announced.load() == 4; }));
        center.removeObserver(&announced);
        EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateUninitialised);
        host::RunLoop::main().runRefreshes(1);
        // The engine's device has closed and its loader thread has ended.
        EXPECT_TRUE(waitUntil([&] { return threadsInProcess() <= threadsBefore; }))
            << threadsInProcess() << " threads, " << threadsBefore << " before";
    });
}

// The platform's interruptions reach the manager on the main thread while another thread makes
// and ends managers over and over: the main thread asks for them itself, or the platform's
// thread asks and the main run loop delivers them. A manager ended on the other thread stays
// whole while the main thread delivers to it, and goes on the main thread.
TEST_F(CDAudioManagerTest, AManagerEndedOnAnotherThreadStaysWholeWhileTheMainThreadDeliversToIt) {
    host::AudioSession& session = host::AudioSession::sharedInstance();
    const struct {
        const char* what;
        bool platformAsks;
    } cases[] = {{"the main thread asks", false},
                 {"the platform's thread asks, the run loop delivers", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long threadsBefore = threadsInProcess();
        constexpr int kEnds = 20;
        std::atomic<long> turns{0};
        std::atomic<bool> done{false};
        std::thread ender([&] {
            for (int i = 0; i < kEnds; ++i) {
                CDAudioManager::sharedManager();
                // The main thread delivers to this manager before it is ended.
                const long from = turns.load();
                while (turns.load() < from + 2) {
                    std::this_thread::yield();
                }
                CDAudioManager::end();
            }
            done.store(true);
        });
        std::thread platform([&] {
            while (c.platformAsks && !done.load()) {
                session.beginInterruption();
                session.endInterruption();
                const long from = turns.load();
                while (turns.load() == from && !done.load()) {
                    std::this_thread::yield();
                }
            }
        });
        while (!done.load()) {
            if (c.platformAsks) {
                host::RunLoop::main().runRefreshes(1);
            } else {
                session.beginInterruption();
                session.endInterruption();
            }
            ++turns;
        }
        ender.join();
        platform.join();
        host::RunLoop::main().runRefreshes(1);
        // What the other thread ended goes here, by now: the session hears no manager and the
        // output device has closed.
        CDAudioManager::end();
        EXPECT_EQ(session.delegate(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return threadsInProcess() <= threadsBefore; }))
            << threadsInProcess() << " threads, " << threadsBefore << " before";
    }
}

// The music's end is reported on the main thread, and its completion selector runs there, while
// another thread ends the manager: the session hears of it no more and it falls silent at once,
// but it stays whole while the selector uses it, and goes on the main thread at its next turn of
// the run loop, end or sharedManager.
TEST_F(CDAudioManagerTest, AManagerEndedOnAnotherThreadWhileItsSelectorRunsGoesOnTheMainThread) {
    const std::function<void(CDAudioManager*)> reportedDirectly = [](CDAudioManager* shared) {
        shared->cdAudioSourceDidFinishPlaying(shared->backgroundMusic());
    };
    const std::function<void(CDAudioManager*)> playedToItsEnd = [](CDAudioManager* shared) {
        shared->playBackgroundMusic("short.wav", false);
        ASSERT_TRUE(waitUntil([&] { return !shared->isBackgroundMusicPlaying(); }));
        host::RunLoop::main().runRefreshes(1);
    };
    const struct {
        const char* name;
        std::function<void(CDAudioManager*)> finishMusic;
        std::function<void()> mainThreadGoesOn;
    } cases[] = {
        {"played to its end, the run loop turns", playedToItsEnd,
         [] { host::RunLoop::main().runRefreshes(1); }},
        {"reported directly, the run loop turns", reportedDirectly,
         [] { host::RunLoop::main().runRefreshes(1); }},
        {"reported directly, sharedManager", reportedDirectly,
         [] { EXPECT_NE(CDAudioManager::sharedManager(), nullptr); }},
        {"reported directly, end", reportedDirectly, [] { CDAudioManager::end(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> gone;
        auto* listener = new engine::test::Logged<engine::Ref>(&gone, "listener");
        CDAudioManager* shared = manager();
        // The manager then holds the only references to its parts.
        engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        std::vector<std::string> heard;
        shared->setBackgroundMusicCompletionListener(listener, [&, shared](engine::Ref*) {
            std::thread([] { CDAudioManager::end(); }).join();
            const bool delegate = host::AudioSession::sharedInstance().delegate() == shared;
            heard.push_back(delegate ? "the session's delegate" : "not the session's delegate");
            heard.push_back(shared->isBackgroundMusicPlaying() ? "playing" : "not playing");
            heard.push_back(shared->soundEngine()->functioning() ? "effects sound"
                                                                 : "effects silent");
            heard.push_back(gone.empty() ? "listener held" : "listener gone");
        });
        listener->release();
        c.finishMusic(shared);
        EXPECT_EQ(heard, (std::vector<std::string>{"not the session's delegate", "not playing",
                                                   "effects silent", "listener held"}));
        EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateUninitialised);
        EXPECT_TRUE(gone.empty());
        c.mainThreadGoesOn();
        EXPECT_EQ(gone, std::vector<std::string>{"listener"});
    }
}

// An observer of a load's end, on the loader thread, ends the manager while this thread (the
// main one) asks for loads, lets its autorelease pool go as a frame does, and uses the manager:
// the manager, its sound engine and its music stay whole here, silent from the end on, every
// load asked for runs, and they go on this thread, at its run loop's next turn, with the loader
// thread.
TEST_F(CDAudioManagerTest, AManagerEndedByAnObserverOfItsLoadsGoesOnTheMainThread) {
    writeTone(bundle.path("tick.wav"), SoundFileKind::Wav16, 0.01, 22050, 1);
    const long threadsBefore = threadsInProcess();
    std::vector<std::string> gone;
    auto* listener = new engine::test::Logged<engine::Ref>(&gone, "listener");
    CDAudioManager* shared = manager();
    shared->setBackgroundMusicCompletionListener(listener, nullptr);
    listener->release();
    shared->playBackgroundMusic("music.wav", true);
    CDSoundEngine* effects = shared->soundEngine();
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    auto& center = host::NotificationCenter::defaultCenter();
    std::atomic<int> announced{0};
    std::atomic<bool> ending{false};
    std::atomic<bool> ended{false};
    center.addObserver(&announced, kCDN_AsynchLoadComplete, [&](const host::Notification&) {
        ++announced;
        if (!ending.exchange(true)) {
            CDAudioManager::end();
            ended.store(true);
        }
    });
    int asked = 0;
    while (!ending.load()) {
        effects->loadBuffersAsynchronously({CDBufferLoadRequest::create(asked % 8, "tick.wav")});
        ++asked;
        engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        shared->isBackgroundMusicPlaying();
    }
    ASSERT_TRUE(waitUntil([&] {
        shared->isBackgroundMusicPlaying();
        effects->validateBufferId(0);
        return ended.load() && announced.load() == asked;
    }));
    center.removeObserver(&announced);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateUninitialised);
    EXPECT_FALSE(shared->isBackgroundMusicPlaying());
    EXPECT_FALSE(effects->functioning());
    EXPECT_TRUE(gone.empty());
    host::RunLoop::main().runRefreshes(1);
    EXPECT_EQ(gone, std::vector<std::string>{"listener"});
    EXPECT_TRUE(waitUntil([&] { return threadsInProcess() <= threadsBefore; }))
        << threadsInProcess() << " threads, " << threadsBefore << " before";
}

// Ended here while its loader thread runs, the manager waits for every load asked for, also when
// an observer of the first load's end, on the loader thread, has taken it out of use first and
// waits for the rest there: this end returns only once they have run too.
TEST_F(CDAudioManagerTest, EndingTheManagerHereWhileItsLoaderThreadRunsWaitsForItsLoads) {
    writeTone(bundle.path("tick.wav"), SoundFileKind::Wav16, 0.01, 22050, 1);
    const long threadsBefore = threadsInProcess();
    CDAudioManager* shared = manager();
    auto& center = host::NotificationCenter::defaultCenter();
    std::promise<void> overtaken;
    std::atomic<bool> ending{false};
    std::atomic<int> announced{0};
    center.addObserver(&announced, kCDN_AsynchLoadComplete, [&](const host::Notification&) {
        const int load = ++announced;
        if (load == 1) {
            // Runs the loads still waiting here, the second one's observer among them.
            CDAudioManager::end();
        } else if (load == 2) {
            overtaken.set_value();
            while (!ending.load()) {
                std::this_thread::yield();
            }
        }
    });
    constexpr int kLoads = 10;
    for (int id = 0; id < kLoads; ++id) {
        shared->soundEngine()->loadBuffersAsynchronously(
            {CDBufferLoadRequest::create(id, id < 2 ? "tick.wav" : "music.wav")});
    }
    overtaken.get_future().wait();
    ending.store(true);
    CDAudioManager::end();
    EXPECT_EQ(announced.load(), kLoads);
    center.removeObserver(&announced);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateUninitialised);
    host::RunLoop::main().runRefreshes(1);
    EXPECT_EQ(host::AudioSession::sharedInstance().delegate(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return threadsInProcess() <= threadsBefore; }))
        << threadsInProcess() << " threads, " << threadsBefore << " before";
}

// A worker changes the mode by ending the manager and making another, which then hears of an
// interruption and its end here and so activates the session. The old manager goes at the run
// loop's next turn, leaving the session to its successor.
TEST_F(CDAudioManagerTest, AManagerEndedOnAnotherThreadLeavesTheSessionToItsSuccessor) {
    host::AudioSession& session = host::AudioSession::sharedInstance();
    CDAudioManager* old = manager();
    CDAudioManager* fresh = nullptr;
    std::thread([&] {
        CDAudioManager::end();
        fresh = CDAudioManager::sharedManager();
    }).join();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, old);
    session.beginInterruption();
    session.endInterruption();
    ASSERT_TRUE(fresh->audioSessionActive());
    host::RunLoop::main().runRefreshes(1);
    EXPECT_TRUE(session.isActive());
    EXPECT_TRUE(fresh->audioSessionActive());
}

// Music and a looping effect sound on an output this test mixes itself; a worker ends the
// manager. Nothing sounds from the moment end returns, before the main thread has let the
// manager go, and what waits for the main thread holds none of the output's threads.
TEST_F(CDAudioManagerTest, AManagerEndedOnAnotherThreadFallsSilentWhenTheEndReturns) {
    const long threadsBefore = threadsInProcess();
    host::AudioDevice* output = host::AudioDevice::openRenderedOnRequest();
    ASSERT_NE(output, nullptr);
    // Closed however the test ends, so that later tests play on the shared device again.
    const struct Closed {
        host::AudioDevice* output;
        ~Closed() { output->close(); }
    } closed{output};
    std::vector<std::int16_t> samples;
    // The level (0 to 1) of the output over the next slices of 10 ms.
    const auto nextLevel = [&](int slices) {
        constexpr int kFrames = host::AudioDevice::kLoopbackRate / 100;
        double sum = 0.0;
        for (int slice = 0; slice < slices; ++slice) {
            EXPECT_TRUE(host::AudioPlayer::waitForStreamTurns());
            samples.assign(kFrames * 2, 0);
            EXPECT_TRUE(output->render(samples.data(), kFrames));
            for (std::int16_t sample : samples) {
                sum += (sample / 32768.0) * (sample / 32768.0);
            }
        }
        return std::sqrt(sum / (slices * kFrames * 2.0));
    };
    CDAudioManager* shared = manager();
    shared->playBackgroundMusic("music.wav", true);
    CDSoundEngine* effects = shared->soundEngine();
    std::vector<std::int16_t> tone = toneSamples(0.2, 22050, 1);
    ASSERT_TRUE(effects->loadBufferFromData(0, tone.data(), host::al::kFormatMono16,
                                            static_cast<int>(tone.size() * 2), 22050));
    ASSERT_NE(effects->playSound(0, 0, 1, 0, 1, true), CD_NO_SOURCE);
    EXPECT_GT(nextLevel(10), 0.05);

    std::thread([] { CDAudioManager::end(); }).join();
    // The output's first slice still carries the few milliseconds it had mixed ahead.
    nextLevel(1);
    EXPECT_LT(nextLevel(10), 0.001);
    EXPECT_FALSE(shared->isBackgroundMusicPlaying());
    EXPECT_EQ(effects->playSound(0, 0, 1, 0, 1, true), CD_MUTE);
    shared->playBackgroundMusic("music.wav", true);
    EXPECT_LT(nextLevel(10), 0.001);
    EXPECT_LE(threadsInProcess(), threadsBefore);
    host::RunLoop::main().runRefreshes(1);
}

// A worker remakes the manager over and over while the main thread does not turn: the managers
// it hands over hold no context on the output, nor its threads.
TEST_F(CDAudioManagerTest, ManagersHandedOverToTheMainThreadHoldNoOutputThreads) {
    const long threadsBefore = threadsInProcess();
    std::thread([] {
        for (int i = 0; i < 10; ++i) {
            CDAudioManager::sharedManager();
            CDAudioManager::end();
        }
    }).join();
    EXPECT_LE(threadsInProcess(), threadsBefore);
    host::RunLoop::main().runRefreshes(1);
}

// A loading screen's thread makes the manager, loads sounds and ends it, over and over, while the
// main thread waits for it: each end leaves no thread of its manager running, its loader thread
// included, though the main thread lets the managers go only at its next turn.
TEST_F(CDAudioManagerTest, ManagersEndedOnAnotherThreadLeaveNoThreadOfTheirOwn) {
    writeTone(bundle.path("tick.wav"), SoundFileKind::Wav16, 0.01, 22050, 1);
    const long threadsBefore = threadsInProcess();
    std::thread([] {
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(loadAsynchronously(CDAudioManager::sharedManager()->soundEngine(),
                                           "tick.wav", 0, 1, [] {}));
            CDAudioManager::end();
        }
    }).join();
    EXPECT_LE(threadsInProcess(), threadsBefore);
    host::RunLoop::main().runRefreshes(1);
}

// A game ends its sound in the background and makes it again on the next sound, during a call.
// The manager made then takes the interruption over, whichever thread makes it and whether the
// main thread delivers the interruption's begin before, or while, another thread remakes it: its
// effects' context is not current and the session stays inactive until the interruption ends,
// which activates the session and makes its context current again.
TEST_F(CDAudioManagerTest, AManagerMadeDuringAnInterruptionTakesItOver) {
    host::AudioSession& session = host::AudioSession::sharedInstance();
    const struct {
        const char* what;
        bool remadeOnAnotherThread;
        bool beginDeliveredMeanwhile;
    } cases[] = {
        {"remade here", false, false},
        {"remade on another thread", true, false},
        {"remade on another thread while the begin is delivered here", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager()->playBackgroundMusic("music.wav", true);
        CDAudioManager* fresh = nullptr;
        const auto remake = [&fresh] {
            CDAudioManager::end();
            fresh = CDAudioManager::sharedManager();
        };
        if (!c.remadeOnAnotherThread) {
            session.beginInterruption();
            remake();
        } else if (!c.beginDeliveredMeanwhile) {
            session.beginInterruption();
            std::thread(remake).join();
        } else {
            std::atomic<int> done{0};
            std::thread platform([&done] {
                host::AudioSession::sharedInstance().beginInterruption();
                ++done;
            });
            std::thread remaking([&] {
                remake();
                ++done;
            });
            while (done.load() < 2) {
                host::RunLoop::main().runRefreshes(1);
            }
            platform.join();
            remaking.join();
        }
        host::RunLoop::main().runRefreshes(1);
        ASSERT_NE(fresh, nullptr);
        ASSERT_EQ(fresh, manager());
        EXPECT_TRUE(fresh->interrupted());
        EXPECT_FALSE(session.isActive());
        EXPECT_EQ(host::al::getCurrentContext(), nullptr);

        session.endInterruption();
        EXPECT_FALSE(fresh->interrupted());
        EXPECT_TRUE(session.isActive());
        EXPECT_TRUE(fresh->audioSessionActive());
        EXPECT_EQ(host::al::getCurrentContext(), fresh->soundEngine()->openALContext());
    }
}

// A game plays a voice line through its own player beside the music and, from that player's
// delegate, ends its sound when an interruption begins or ends, and may make it again at once.
// The session calls the ended manager no more, whether the main thread or the platform's thread
// asked for the interruption; a manager made as it begins takes it over until it ends.
TEST_F(CDAudioManagerTest, AVoiceLinesDelegateMayEndTheManagerDuringAnInterruption) {
    host::AudioSession& session = host::AudioSession::sharedInstance();
    const struct {
        const char* what;
        bool endedAsItBegins;
        bool madeAgain;
    } cases[] = {
        {"ended as the interruption begins", true, false},
        {"ended and made again as the interruption begins", true, true},
        {"ended as the interruption ends", false, false},
        {"ended and made again as the interruption ends", false, true},
    };
    for (const bool platformAsks : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (platformAsks ? ", asked on another thread" : ""));
            manager()->playBackgroundMusic("music.wav", true);
            std::vector<std::string> heard;
            NamedInterruptionListener line("voice", heard);
            std::unique_ptr<host::AudioPlayer> voice =
                host::AudioPlayer::create(bundle.path("music.wav"), nullptr);
            ASSERT_NE(voice, nullptr);
            voice->setNumberOfLoops(-1);
            voice->setDelegate(&line);
            voice->play();
            CDAudioManager* made = nullptr;
            (c.endedAsItBegins ? line.onBegins : line.onEnds) = [&] {
                CDAudioManager::end();
                if (c.madeAgain) {
                    made = CDAudioManager::sharedManager();
                }
            };

            askTheSession(&host::AudioSession::beginInterruption, platformAsks);
            EXPECT_EQ(heard, std::vector<std::string>{"voice begins"});
            if (c.endedAsItBegins) {
                EXPECT_EQ(CDAudioManager::sharedManagerIfMade(), made);
                EXPECT_EQ(session.delegate(), made);
                EXPECT_EQ(host::al::getCurrentContext(), nullptr);
                EXPECT_FALSE(session.isActive());
                if (made) {
                    EXPECT_TRUE(made->interrupted());
                }
            }

            askTheSession(&host::AudioSession::endInterruption, platformAsks);
            EXPECT_EQ(heard, (std::vector<std::string>{"voice begins", "voice ends"}));
            EXPECT_EQ(CDAudioManager::sharedManagerIfMade(), made);
            EXPECT_EQ(session.delegate(), made);
            if (made) {
                EXPECT_FALSE(made->interrupted());
                EXPECT_EQ(host::al::getCurrentContext(), made->soundEngine()->openALContext());
                // Made during the interruption, it activates the session as it ends.
                EXPECT_EQ(made->audioSessionActive(), c.endedAsItBegins);
            }
            CDAudioManager::end();
        }
    }
}

TEST(CDAudioManagerExit, AProcessExitingWhileTheManagerIsMadeInTheBackgroundEndsCleanly) {
    // Exit takes the process's objects down while the background thread may still make the
    // manager with them. Each run exits at another moment of the making.
    const std::string scenario = freshRunScenario();
    if (!scenario.empty()) {
        CDAudioManager::initAsynchronously(kAMM_FxPlusMusicIfNoOtherAudio);
        if (scenario == "while the manager is made") {
            while (!host::AudioSession::sharedInstance().delegate()) {
                std::this_thread::yield();
            }
        } else if (scenario == "while it is announced") {
            while (CDAudioManager::sharedManagerState() != kAMStateInitialised) {
                std::this_thread::yield();
            }
        }
        std::exit(0);
    }
    for (const char* moment : {"at once", "while the manager is made", "while it is announced"}) {
        for (int run = 0; run < 3; ++run) {
            const FreshRun exited = runInFreshProgram(moment);
            EXPECT_TRUE(WIFEXITED(exited.status) && WEXITSTATUS(exited.status) == 0)
                << moment << ", status " << exited.status << ":\n"
                << exited.output;
        }
    }
}

// The game's music plays and an observer of a load's end ends the manager on the loader thread,
// while the process exits: at once, while the observer ends the manager, or once it has.
TEST(CDAudioManagerExit, AProcessExitingWhileALoadsObserverEndsTheManagerEndsCleanly) {
    const char* const moments[] = {"at once", "while the observer ends the manager",
                                   "once the observer has ended it"};
    const std::string scenario = freshRunScenario();
    if (!scenario.empty()) {
        CDAudioManager* shared = CDAudioManager::sharedManager();
        shared->playBackgroundMusic(shippedSound("bg_menu_main.mp3"), true);
        // As after the game's first frame: the manager holds the only references to its parts.
        engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        // 1 while the observer ends the manager, 2 once it has.
        std::atomic<int> step{0};
        host::NotificationCenter::defaultCenter().addObserver(
            &step, kCDN_AsynchLoadComplete, [&step](const host::Notification&) {
                int before = 0;
                if (step.compare_exchange_strong(before, 1)) {
                    CDAudioManager::end();
                    step.store(2);
                }
            });
        shared->soundEngine()->loadBuffersAsynchronously(
            {CDBufferLoadRequest::create(0, shippedSound("yum.mp3"))});
        const int moment = static_cast<int>(
            std::find(std::begin(moments), std::end(moments), scenario) - std::begin(moments));
        while (step.load() < moment) {
            std::this_thread::yield();
        }
        std::exit(0);
    }
    // Each run is a process of its own; a sanitizer's report makes its exit fail.
    for (int run = 0; run < 8; ++run) {
        for (const char* moment : moments) {
            const FreshRun exited = runInFreshProgram(moment);
            EXPECT_TRUE(WIFEXITED(exited.status) && WEXITSTATUS(exited.status) == 0)
                << moment << ", status " << exited.status << ":\n"
                << exited.output;
        }
    }
}

// A game's own thread (its network or event thread, say) asks for the manager and ends it over
// and over, or only ends it, while the process exits as a game that quits does.
TEST(CDAudioManagerExit, AThreadUsingTheManagerWhileTheProcessExitsEndsCleanly) {
    expectCleanExits({
        {"a thread remakes the manager", 10,
         [] {
             static std::atomic<int> made{0};
             std::thread([] {
                 for (;;) {
                     if (CDAudioManager::sharedManager()) {
                         ++made;
                     }
                     CDAudioManager::end();
                 }
             }).detach();
             while (made.load() < 3) {
                 std::this_thread::yield();
             }
         }},
        {"a thread ends the manager", 4,
         [] {
             CDAudioManager::sharedManager();
             std::thread([] {
                 for (;;) {
                     CDAudioManager::end();
                 }
             }).detach();
         }},
    });
}

// A game's thread asks for the manager to be made in the background while the process exits on
// another thread: from exit work that runs once the background making was first asked for, before
// exit stops the output (the manager is made, as at any other time), or from a static object's
// destructor once the output has stopped (nothing is made and the state stays as it was).
TEST(CDAudioManagerExit, AMakingAskedForOnAThreadWhileTheProcessExitsIsMadeUntilTheOutputStops) {
    const struct {
        const char* scenario;
        int stateAfter;
    } cases[] = {
        {"before the output stops", kAMStateInitialised},
        {"once the output has stopped", kAMStateUninitialised},
    };
    // On a thread of the game's own, which the exiting thread waits for; then, once the making
    // asked for has run, whether the state is the one expected.
    static int expected = kAMStateUninitialised;
    static const auto askFromAThread = [] {
        std::thread([] {
            CDAudioManager::initAsynchronously(kAMM_FxPlusMusicIfNoOtherAudio);
        }).join();
        if (expected == kAMStateInitialised) {
            while (CDAudioManager::sharedManagerState() != kAMStateInitialised) {
                std::this_thread::yield();
            }
        } else if (CDAudioManager::sharedManagerState() != expected ||
                   CDAudioManager::sharedManager()) {
            std::fputs("a manager was asked for once the output stopped\n", stderr);
            std::_Exit(3);
        }
    };
    for (const auto& c : cases) {
        if (freshRunScenario() != c.scenario) {
            continue;
        }
        expected = c.stateAfter;
        // Made before the sound classes register their exit work, so it goes after all of it.
        static const struct OnceTheOutputStops {
            ~OnceTheOutputStops() {
                if (expected == kAMStateUninitialised) {
                    askFromAThread();
                }
            }
        } onceTheOutputStops;
        // The manager's exit work is registered with the first manager; exit work registered
        // then runs after the background making's, before the output's stop.
        CDAudioManager::sharedManager();
        CDAudioManager::end();
        std::atexit([] {
            if (expected == kAMStateInitialised) {
                askFromAThread();
            }
        });
        CDAudioManager::initAsynchronously(kAMM_FxPlusMusicIfNoOtherAudio);
        while (CDAudioManager::sharedManagerState() != kAMStateInitialised) {
            std::this_thread::yield();
        }
        CDAudioManager::end();
        std::exit(0);
    }
    for (const auto& c : cases) {
        const FreshRun exited = runInFreshProgram(c.scenario);
        EXPECT_TRUE(WIFEXITED(exited.status) && WEXITSTATUS(exited.status) == 0)
            << c.scenario << ", status " << exited.status << ":\n"
            << exited.output;
    }
}

// Exit stops the shared output after the manager's own exit work. A thread that asks for the
// manager after that gets none, and is told so once in one log line; the device opens no more.
TEST(CDAudioManagerExit, AManagerAskedForOnceExitHasStoppedTheOutputIsNotMade) {
    const char* const scenario = "asked for once the output has stopped";
    if (freshRunScenario() == scenario) {
        // Made before the sound classes register their exit work, so it goes after all of it.
        static struct AfterTheOutputStops {
            std::atomic<int> step{0};
            ~AfterTheOutputStops() {
                step.store(1);
                while (step.load() == 1) {
                    std::this_thread::yield();
                }
                if (step.load() != 2) {
                    std::fputs("a manager or the device was made once the output stopped\n",
                               stderr);
                    std::_Exit(3);
                }
            }
        } afterTheOutputStops;
        CDAudioManager::sharedManager();
        std::thread([] {
            while (afterTheOutputStops.step.load() != 1) {
                std::this_thread::yield();
            }
            CDAudioManager::end();
            const bool noManager =
                !CDAudioManager::sharedManager() && !CDAudioManager::sharedManager();
            const bool noDevice = host::AudioDevice::open() == nullptr;
            afterTheOutputStops.step.store(noManager && noDevice ? 2 : 3);
        }).detach();
        std::exit(0);
    }
    const FreshRun exited = runInFreshProgram(scenario);
    EXPECT_TRUE(WIFEXITED(exited.status) && WEXITSTATUS(exited.status) == 0)
        << "status " << exited.status << ":\n"
        << exited.output;
    std::size_t lines = 0;
    for (std::size_t at = exited.output.find("CDAudioManager:"); at != std::string::npos;
         at = exited.output.find("CDAudioManager:", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << exited.output;
}

// The game's manager, made at launch, plays music and an effect and holds a sound source. Once
// exit has stopped the output, every call of the manager, its sound engine, the source and the
// music's player does nothing and reaches no OpenAL; the engine says so once, in one line.
TEST(CDAudioManagerExit, TheGamesManagerAndItsPartsDoNothingOnceExitHasStoppedTheOutput) {
    const char* const scenario = "the game's manager used once the output has stopped";
    if (freshRunScenario() == scenario) {
        // Made before the sound classes register their exit work, so it goes after all of it.
        static struct AfterTheOutputStops {
            CDAudioManager* manager = nullptr;
            CDSoundSource* source = nullptr;
            ~AfterTheOutputStops() {
                std::string wrong;
                const auto expect = [&wrong](bool held, const char* what) {
                    if (!held) {
                        wrong += std::string(what) + "\n";
                    }
                };
                CDSoundEngine* effects = manager->soundEngine();
                host::AudioPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
                expect(CDAudioManager::sharedManager() == nullptr, "the manager is handed out");
                expect(!manager->isBackgroundMusicPlaying(), "the music plays on");
                expect(!player->play(), "the music's player plays again");
                manager->playBackgroundMusic(shippedSound("bg_game1.mp3"), true);
                expect(!manager->isBackgroundMusicPlaying(), "other music plays");
                expect(!effects->functioning(), "the effects function");
                expect(effects->playSound(0, 0, 1, 0, 1, false) == CD_MUTE, "an effect plays");
                expect(!effects->loadBuffer(1, shippedSound("yum.mp3")), "an effect loads");
                expect(!source->play(), "the source plays");
                effects->setMasterGain(0.5f);
                effects->stopAllSounds();
                source->setGain(0.5f);
                source->stop();
                manager->setMute(true);
                manager->audioSessionInterrupted();
                manager->audioSessionResumed();
                if (!wrong.empty()) {
                    std::fputs(wrong.c_str(), stderr);
                    std::_Exit(3);
                }
            }
        } afterTheOutputStops;
        CDAudioManager* shared = CDAudioManager::sharedManager();
        afterTheOutputStops.manager = shared;
        shared->playBackgroundMusic(shippedSound("bg_menu_main.mp3"), true);
        CDSoundEngine* effects = shared->soundEngine();
        if (!effects->loadBuffer(0, shippedSound("yum.mp3")) ||
            effects->playSound(0, 0, 1, 0, 1, true) == CD_MUTE) {
            std::fputs("no effect plays at launch\n", stderr);
            std::_Exit(3);
        }
        afterTheOutputStops.source = effects->soundSourceForSound(0, 0);
        afterTheOutputStops.source->retain();
        afterTheOutputStops.source->play();
        std::exit(0);
    }
    const FreshRun exited = runInFreshProgram(scenario);
    EXPECT_TRUE(WIFEXITED(exited.status) && WEXITSTATUS(exited.status) == 0)
        << "status " << exited.status << ":\n"
        << exited.output;
    const std::string told = "CDSoundEngine: the sound output has stopped";
    const std::size_t at = exited.output.find(told);
    EXPECT_NE(at, std::string::npos) << exited.output;
    EXPECT_EQ(exited.output.find(told, at + 1), std::string::npos) << exited.output;
}

}  // namespace
}  // namespace audio
