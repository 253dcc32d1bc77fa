/*
 * Drives CDSoundEngine through its public calls and checks the results against OpenAL state read
 * back through host::al. The fixture makes an engine with 32 sources, which starts with 64 buffer
 * ids, plus a half-second mono 16-bit tone at 22050 Hz that load() puts into a given id. Tests
 * play into source groups, grow and reuse the buffer table, mute, hold sound sources and load
 * through CDBufferManager. Later tests run asynchronous loads on the engine's loader thread while
 * other threads play, set OpenAL errors, change observers or release the engine. The exit tests
 * run a fresh program to see what happens to loads asked for while the process exits.
 */
#include "engine/audio/ios/CDSoundEngine.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/ios/CDBufferLoadRequest.h"
#include "engine/audio/ios/CDBufferManager.h"
#include "engine/audio/ios/CDSoundSource.h"
#include "host/app/NotificationCenter.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/OpenAL.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/CleanExit.h"
#include "tests/support/HangGuard.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"
#include "tests/support/Threads.h"
#include "tests/support/WaitUntil.h"

namespace audio {
namespace {

namespace al = host::al;

class CDSoundEngineTest : public ::testing::Test {
protected:
    // SetUp asserts the engine works and has exactly 32 sources, the count the rotation test below
    // relies on.
    void SetUp() override {
        soundEngine = owned(CDSoundEngine::create());
        ASSERT_NE(soundEngine, nullptr);
        ASSERT_TRUE(soundEngine->functioning());
        ASSERT_EQ(soundEngine->sourceTotal(), 32);
        tone = toneSamples(0.5, 22050, 1);
    }
    // Tests that release the engine themselves set the pointer to null, so TearDown does not
    // release it a second time.
    void TearDown() override {
        if (soundEngine) {
            soundEngine->release();
        }
    }

    // The byte size is twice the sample count because samples are int16_t: 11025 samples give
    // 22050 bytes, half a second at 22050 Hz.
    bool load(int soundId) {
        return soundEngine->loadBufferFromData(soundId, tone.data(), al::kFormatMono16,
                                               static_cast<int>(tone.size() * 2), 22050);
    }
    al::Int state(unsigned int source) {
        al::Int value = 0;
        al::getSourcei(source, al::kSourceState, &value);
        return value;
    }

    TempBundle bundle;
    CDSoundEngine* soundEngine = nullptr;
    std::vector<std::int16_t> tone;
};

TEST_F(CDSoundEngineTest, PlaysTakeTheSourcesInTurnAndTheThirtyThirdStopsTheFirst) {
    ASSERT_TRUE(load(0));
    std::vector<unsigned int> sources;
    for (int i = 0; i < 32; ++i) {
        // Looping plays keep every source busy, and each play must take a different source from
        // the one before it.
        const unsigned int source = soundEngine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
        ASSERT_NE(source, CD_MUTE);
        ASSERT_NE(source, CD_NO_SOURCE);
        sources.push_back(source);
    }
    for (std::size_t i = 1; i < sources.size(); ++i) {
        EXPECT_NE(sources[i], sources[i - 1]);
    }
    EXPECT_EQ(state(sources[0]), al::kPlaying);
    // With all 32 sources playing, the 33rd play takes the first play's source and the 34th the
    // second's, so sources are handed out in turn.
    EXPECT_EQ(soundEngine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), sources[0]);
    EXPECT_EQ(soundEngine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), sources[1]);
}

TEST_F(CDSoundEngineTest, APlaySetsBufferPitchLoopingGainAndPan) {
    ASSERT_TRUE(load(3));
    const unsigned int source = soundEngine->playSound(3, 0, 1.5f, -0.5f, 0.25f, true);
    float pitch = 0, gain = 0, x = 0, y = 1, z = 1;
    al::Int looping = 0;
    al::getSourcef(source, al::kPitch, &pitch);
    al::getSourcef(source, al::kGain, &gain);
    al::getSourcei(source, al::kLooping, &looping);
    al::getSource3f(source, al::kPosition, &x, &y, &z);
    EXPECT_FLOAT_EQ(pitch, 1.5f);
    EXPECT_FLOAT_EQ(gain, 0.25f);
    EXPECT_EQ(looping, 1);
    EXPECT_FLOAT_EQ(x, -0.5f);
    // y starts at 1, so reading 0 shows the engine wrote the position, with the pan as its x.
    EXPECT_FLOAT_EQ(y, 0.0f);
}

TEST_F(CDSoundEngineTest, PlaysAreRefusedWithTheirValue) {
    ASSERT_TRUE(load(0));
    // Null data of size 0 fails to load, which leaves id 1 as the failed buffer for the first
    // case.
    EXPECT_FALSE(soundEngine->loadBufferFromData(1, nullptr, al::kFormatMono16, 0, 22050));
    struct Case {
        const char* what;
        int soundId;
        int group;
        // Faults in the sound id give CD_MUTE, and faults in the group give CD_NO_SOURCE. 64 lies
        // past a table holding ids 0 to 63.
        unsigned int result;
    } cases[] = {
        {"failed buffer", 1, 0, CD_MUTE},      {"empty buffer", 2, 0, CD_MUTE},
        {"negative id", -1, 0, CD_MUTE},       {"id past the table", 64, 0, CD_MUTE},
        {"huge id", 1 << 30, 0, CD_MUTE},      {"negative group", 0, -1, CD_NO_SOURCE},
        {"missing group", 0, 1, CD_NO_SOURCE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(soundEngine->playSound(c.soundId, c.group, 1, 0, 1, false), c.result) << c.what;
    }

    // Setting sourceGroupEnabled to true for group 0 makes its plays return CD_MUTE; setting it to
    // false lets them through again.
    soundEngine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(soundEngine->sourceGroupEnabled(0));
    EXPECT_EQ(soundEngine->playSound(0, 0, 1, 0, 1, false), CD_MUTE);
    soundEngine->setSourceGroupEnabled(0, false);
    EXPECT_NE(soundEngine->playSound(0, 0, 1, 0, 1, false), CD_MUTE);

    soundEngine->setEnabled(false);
    EXPECT_EQ(soundEngine->playSound(0, 0, 1, 0, 1, false), CD_MUTE);
    soundEngine->setEnabled(true);

    // Stale and refusal values do nothing.
    soundEngine->stopSound(CD_MUTE);
    soundEngine->pauseSound(CD_NO_SOURCE);
    soundEngine->resumeSound(12345);
    // After stop, pause and resume were handed the two refusal values and an id never returned by
    // a play, playing still gets a source.
    EXPECT_NE(soundEngine->playSound(0, 0, 1, 0, 1, false), CD_NO_SOURCE);
}

TEST_F(CDSoundEngineTest, LoadingPastTheTableGrowsItBySixteensAndIdsAreReused) {
    EXPECT_EQ(soundEngine->bufferTotal(), 64);
    // Loading id 64 grows the table from 64 to 80, one step of 16. Id 100 needs two more steps, 80
    // → 96 → 112, since 96 entries would not hold it.
    ASSERT_TRUE(load(64));
    EXPECT_EQ(soundEngine->bufferTotal(), 80);
    ASSERT_TRUE(load(100));
    EXPECT_EQ(soundEngine->bufferTotal(), 112);
    EXPECT_NE(soundEngine->playSound(100, 0, 1, 0, 1, false), CD_MUTE);
    EXPECT_EQ(soundEngine->bufferSizeInBytes(64), static_cast<int>(tone.size() * 2));
    EXPECT_EQ(soundEngine->bufferFrequencyInHertz(64), 22050);
    // The 0.5 s comes from 22050 bytes over 2 bytes per frame at 22050 Hz. Id 65 was never loaded
    // and reports −1.
    EXPECT_FLOAT_EQ(soundEngine->bufferDurationInSeconds(64), 0.5f);
    EXPECT_FLOAT_EQ(soundEngine->bufferDurationInSeconds(65), -1.0f);
    // A loaded id takes new data.
    ASSERT_TRUE(load(64));
    EXPECT_TRUE(soundEngine->validateBufferId(64));
}

TEST_F(CDSoundEngineTest, UnloadingAPlayingBufferStopsItsSourceFirst) {
    ASSERT_TRUE(load(5));
    const unsigned int source = soundEngine->playSound(5, 0, 1, 0, 1, true);
    ASSERT_EQ(state(source), al::kPlaying);
    // Unloading stops the looping source still playing the buffer. The id then turns invalid, and
    // plays of it give CD_MUTE until it is reloaded.
    EXPECT_TRUE(soundEngine->unloadBuffer(5));
    EXPECT_NE(state(source), al::kPlaying);
    EXPECT_FALSE(soundEngine->validateBufferId(5));
    EXPECT_EQ(soundEngine->playSound(5, 0, 1, 0, 1, false), CD_MUTE);
    // −1 and 64 are outside the table, which is still 64 long here, so unloading them fails.
    EXPECT_FALSE(soundEngine->unloadBuffer(-1));
    EXPECT_FALSE(soundEngine->unloadBuffer(64));
    ASSERT_TRUE(load(5));
    EXPECT_NE(soundEngine->playSound(5, 0, 1, 0, 1, false), CD_MUTE);
}

TEST_F(CDSoundEngineTest, MutingKeepsTheMasterGainForLater) {
    soundEngine->setMasterGain(0.5f);
    soundEngine->setMute(true);
    float listener = -1;
    // While muted, the listener gain is 0 but masterGain still reports the stored 0.5. A master
    // gain set while muted is kept but not passed to the listener.
    al::getListenerf(al::kGain, &listener);
    EXPECT_FLOAT_EQ(listener, 0.0f);
    EXPECT_FLOAT_EQ(soundEngine->masterGain(), 0.5f);
    soundEngine->setMasterGain(0.8f);
    al::getListenerf(al::kGain, &listener);
    EXPECT_FLOAT_EQ(listener, 0.0f);
    soundEngine->setMute(false);
    EXPECT_FLOAT_EQ(soundEngine->masterGain(), 0.8f);
}

TEST_F(CDSoundEngineTest, SourceGroupsAreDefinedOnlyWithinTheSources) {
    const int sizes[] = {2, 30};
    // 2 + 30 uses all 32 sources. Group 0's two sources alternate, so the third looping play gets
    // a's source back.
    ASSERT_TRUE(soundEngine->defineSourceGroups(sizes, 2));
    EXPECT_EQ(soundEngine->sourceGroupTotal(), 2u);
    ASSERT_TRUE(load(0));
    const unsigned int a = soundEngine->playSound(0, 0, 1, 0, 1, true);
    const unsigned int b = soundEngine->playSound(0, 0, 1, 0, 1, true);
    EXPECT_EQ(soundEngine->playSound(0, 0, 1, 0, 1, true), a);
    // Group 1 hands out its own sources, so its first play cannot return b's source.
    EXPECT_NE(soundEngine->playSound(0, 1, 1, 0, 1, true), b);

    // A non-interruptible group whose sources all play has nothing to give.
    soundEngine->setSourceGroupNonInterruptible(0, true);
    // This play takes group 0's next source in turn, leaving both of its sources looping. Being
    // non-interruptible, the group then answers the next play with CD_NO_SOURCE.
    soundEngine->playSound(0, 0, 1, 0, 1, true);
    EXPECT_EQ(soundEngine->playSound(0, 0, 1, 0, 1, true), CD_NO_SOURCE);

    const int tooMany[] = {20, 13};
    const int negative[] = {-1, 2};
    // 20 + 13 = 33 exceeds the 32 sources, and a negative size is refused. A refused definition
    // keeps the two groups already set.
    EXPECT_FALSE(soundEngine->defineSourceGroups(tooMany, 2));
    EXPECT_FALSE(soundEngine->defineSourceGroups(negative, 2));
    EXPECT_EQ(soundEngine->sourceGroupTotal(), 2u);
    // The ValueVector definition is accepted despite its string entry. Group 1, made from that
    // entry, is expected to have no source to give.
    EXPECT_TRUE(soundEngine->defineSourceGroups(
        engine::ValueVector{engine::Value(4), engine::Value("x"), engine::Value(4.0f)}));
    EXPECT_EQ(soundEngine->sourceGroupTotal(), 3u);
    EXPECT_EQ(soundEngine->playSound(0, 1, 1, 0, 1, false), CD_NO_SOURCE);
}

TEST_F(CDSoundEngineTest, ALockedSoundSourceIsNeverTakenByAPlay) {
    const int sizes[] = {2};
    ASSERT_TRUE(soundEngine->defineSourceGroups(sizes, 1));
    ASSERT_TRUE(load(0));
    CDSoundSource* held = soundEngine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    held->retain();
    for (int i = 0; i < 4; ++i) {
        // While it is retained, the held source is never returned by the four plays into its
        // two-source group.
        EXPECT_NE(soundEngine->playSound(0, 0, 1, 0, 1, false), held->sourceId());
    }
    EXPECT_TRUE(held->play());
    EXPECT_TRUE(held->isPlaying());
    held->setMute(true);
    // Muting the held source leaves its reported gain at 1, and disabling it makes play return
    // false.
    EXPECT_FLOAT_EQ(held->gain(), 1.0f);
    held->setEnabled(false);
    EXPECT_FALSE(held->play());
    held->release();
    // Releasing the hold and emptying the pool lets the source go. Id 7 was never loaded, so
    // asking for a source for it gives null.
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(soundEngine->soundSourceForSound(7, 0), nullptr);
}

TEST_F(CDSoundEngineTest, TheBufferManagerLoadsOnceAndReusesFreedIds) {
    writeTone(bundle.path("eat.wav"), host::SoundFileKind::Wav16, 0.1);
    writeTone(bundle.path("win.mp3"), host::SoundFileKind::Mp3, 0.2);
    CDBufferManager* buffers = owned(CDBufferManager::create(soundEngine));
    // Passing false only looks up, so an absent or not yet loaded file gives −1. Passing true
    // loads the file into the lowest free id, 0, and returns 0 again for the same name.
    EXPECT_EQ(buffers->bufferForFile("missing.wav", true), -1);
    EXPECT_EQ(buffers->bufferForFile("eat.wav", false), -1);
    EXPECT_EQ(buffers->bufferForFile("eat.wav", true), 0);
    EXPECT_EQ(buffers->bufferForFile("eat.wav", true), 0);
    EXPECT_EQ(buffers->bufferForFile("win.mp3", true), 1);
    // Releasing the file unloads id 0 in the engine. A lookup without loading then gives −1, and
    // loading by full bundle path reuses id 0 rather than taking 2.
    buffers->releaseBufferForFile("eat.wav");
    EXPECT_FALSE(soundEngine->validateBufferId(0));
    EXPECT_EQ(buffers->bufferForFile("eat.wav", false), -1);
    EXPECT_EQ(buffers->bufferForFile(bundle.path("eat.wav"), true), 0);
    buffers->release();
}

TEST_F(CDSoundEngineTest, PlaysAndLookUpsGoOnWhileALoaderThreadGrowsTheTable) {
    writeTone(bundle.path("a.wav"), host::SoundFileKind::Wav16, 0.05);
    ASSERT_TRUE(load(0));
    auto& center = host::NotificationCenter::defaultCenter();
    std::atomic<bool> loaded{false};
    center.addObserver(&loaded, kCDN_AsynchLoadComplete,
                       [&](const host::Notification&) { loaded = true; });
    // Reloading the buffer being played, and ids far past the table, while this thread plays it.
    std::vector<CDBufferLoadRequest*> requests{CDBufferLoadRequest::create(0, "a.wav")};
    // Ids 100 to 400 in steps of 50. Id 400 needs 64 + 16 × 22 = 416 entries, since 400 entries
    // would not hold it.
    for (int id = 100; id <= 400; id += 50) {
        requests.push_back(CDBufferLoadRequest::create(id, "a.wav"));
    }
    soundEngine->loadBuffersAsynchronously(requests);
    bool done = false;
    // Each poll plays buffer 0, which the loader is reloading, and reads id 300 and buffer 0's
    // duration while the loader may be growing the table.
    ASSERT_TRUE(waitUntil([&] {
        done = loaded.load();
        soundEngine->playSound(0, 0, 1, 0, 1, false);
        soundEngine->validateBufferId(300);
        soundEngine->bufferDurationInSeconds(0);
        return done;
    }));
    center.removeObserver(&loaded);
    EXPECT_EQ(soundEngine->bufferTotal(), 416);
    for (const CDBufferLoadRequest* request : requests) {
        EXPECT_TRUE(soundEngine->validateBufferId(request->soundId())) << request->soundId();
    }
    EXPECT_NE(soundEngine->playSound(400, 0, 1, 0, 1, false), CD_MUTE);
}

TEST_F(CDSoundEngineTest, LoadsOnTheLoaderThreadSucceedWhateverThisThreadAsksOfOpenAL) {
    // OpenAL keeps one error state for the context, shared by the threads: calls that set an
    // error here must not make a good load there fail.
    writeTone(bundle.path("tick.wav"), host::SoundFileKind::Wav16, 0.01);
    // The buffer loaded here provides a sound source whose −1 pitch call sets an OpenAL error on
    // this thread.
    ASSERT_TRUE(load(200));
    CDSoundSource* source = soundEngine->soundSourceForSound(200, 0);
    ASSERT_NE(source, nullptr);
    const struct {
        const char* call;
        std::function<void()> make;
    } calls[] = {
        {"stopping a refused play", [&] { soundEngine->stopSound(CD_MUTE); }},
        {"pausing a play without source", [&] { soundEngine->pauseSound(CD_NO_SOURCE); }},
        {"resuming a refused play", [&] { soundEngine->resumeSound(CD_MUTE); }},
        {"a sound source's bad pitch", [&] { source->setPitch(-1.0f); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.call);
        testing::internal::CaptureStdout();
        // Each call is repeated 1000 times in the lambda handed to the load helper, which loads
        // tick.wav into ids 0 to 99. The load must announce its end, fill all 100 ids and print
        // nothing.
        const bool announced = loadAsynchronously(soundEngine, "tick.wav", 0, 100, [&] {
            for (int i = 0; i < 1000; ++i) {
                call.make();
            }
        });
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(announced);
        int loaded = 0;
        for (int id = 0; id < 100; ++id) {
            loaded += soundEngine->validateBufferId(id) ? 1 : 0;
        }
        EXPECT_EQ(loaded, 100);
        EXPECT_EQ(printed, "");
    }
    // The source keeps its last OpenAL error: the −1 pitch left one, and a good pitch sets it back
    // to kNoError.
    EXPECT_NE(source->lastErrorCode(), al::kNoError);
    source->setPitch(1.0f);
    EXPECT_EQ(source->lastErrorCode(), al::kNoError);
    // The source holds the engine; it goes first, so the engine goes with this test.
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(CDSoundEngineTest, AFailedLoadLogsOneLineNamingItsFile) {
    writeTone(bundle.path("good.wav"), host::SoundFileKind::Wav16, 0.05);
    bundle.writeFile("junk.mp3", std::string(2000, 'Z'));
    const struct {
        const char* file;
        bool contextCurrent;
        int soundId;
    } cases[] = {{"missing.wav", true, 5}, {"junk.mp3", true, 6}, {"good.wav", false, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Without a current context (as during an interruption) OpenAL takes no data.
        if (!c.contextCurrent) {
            al::makeContextCurrent(nullptr);
        }
        testing::internal::CaptureStdout();
        EXPECT_FALSE(soundEngine->loadBuffer(c.soundId, c.file));
        const std::string printed = testing::internal::GetCapturedStdout();
        // The context is made current again straight after the load, so the next cases and the
        // final load of id 7 run with one.
        al::makeContextCurrent(soundEngine->openALContext());
        // Each failure logs exactly one line, and that line must name the file.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_NE(printed.find(c.file), std::string::npos) << printed;
        EXPECT_FALSE(soundEngine->validateBufferId(c.soundId));
    }
    // The same good.wav loads once the context is back, showing the earlier failure came from the
    // missing context alone.
    EXPECT_TRUE(soundEngine->loadBuffer(7, "good.wav"));
}

TEST_F(CDSoundEngineTest, AsynchronousLoadsShareOneThreadHoweverManyAreAsked) {
    writeTone(bundle.path("tick.wav"), host::SoundFileKind::Wav16, 0.01);
    auto& center = host::NotificationCenter::defaultCenter();
    std::atomic<int> ended{0};
    center.addObserver(&ended, kCDN_AsynchLoadComplete,
                       [&](const host::Notification&) { ++ended; });
    soundEngine->loadBuffersAsynchronously({CDBufferLoadRequest::create(0, "tick.wav")});
    ASSERT_TRUE(waitUntil([&] { return ended.load() == 1; }));
    // The thread count is taken after one load, with the loader thread already made; 200 further
    // requests must not raise it.
    const auto threadsForOneLoad = threadsInProcess();
    for (int i = 1; i <= 200; ++i) {
        soundEngine->loadBuffersAsynchronously({CDBufferLoadRequest::create(i, "tick.wav")});
    }
    // 201 notices means one per call, however the loads share the thread.
    const bool allEnded = waitUntil([&] { return ended.load() == 201; });
    center.removeObserver(&ended);
    ASSERT_TRUE(allEnded);
    EXPECT_LE(threadsInProcess(), threadsForOneLoad);
    EXPECT_TRUE(soundEngine->validateBufferId(200));
}

// Sounds loaded in stages: each load's observer, on the loader thread, asks for the next, and
// the engine goes while they are under way. Each stage asked for meanwhile either runs on the
// engine's one loader thread before the engine has gone, or is refused at once, its end
// announced inside the ask with one log line; none is announced once the engine has gone. (A
// stage announced on a second thread waits for the engine to go, to show what it would do then.)
TEST_F(CDSoundEngineTest, LoadsAskedByAnObserverWhileTheEngineGoesRunBeforeItOrAreRefused) {
    writeTone(bundle.path("tick.wav"), host::SoundFileKind::Wav16, 0.01);
    writeTone(bundle.path("stage.wav"), host::SoundFileKind::Wav16, 1.0, 44100, 2);
    auto& center = host::NotificationCenter::defaultCenter();
    constexpr int kStages = 6;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Round 0 uses the fixture's engine, which the round then releases; the later rounds make
        // their own.
        CDSoundEngine* const stages = round == 0 ? soundEngine : owned(CDSoundEngine::create());
        std::promise<void> firstAnnounced;
        std::thread::id loaderThread;
        std::atomic<bool> going{false};
        std::atomic<bool> gone{false};
        std::atomic<int> announced{0};
        std::atomic<int> elsewhere{0};
        std::atomic<int> afterGone{0};
        std::atomic<int> refused{0};
        // The loader thread's alone: how deep its observer is in its own asks.
        int asking = 0;
        center.addObserver(&announced, kCDN_AsynchLoadComplete, [&](const host::Notification&) {
            const int stage = ++announced;
            // The first notice records the loader thread and lets the main thread go on. It then
            // holds the loader until the release is about to begin, so every later stage is asked
            // for while the engine goes.
            if (stage == 1) {
                loaderThread = std::this_thread::get_id();
                firstAnnounced.set_value();
                while (!going.load()) {
                    std::this_thread::yield();
                }
            } else if (std::this_thread::get_id() != loaderThread) {
                ++elsewhere;
                while (!gone.load()) {
                    std::this_thread::yield();
                }
            }
            afterGone += gone.load() ? 1 : 0;
            // A notice arriving while this observer is still inside its own ask was announced
            // within a refused ask. Each such refusal must print exactly one line.
            refused += asking > 0 ? 1 : 0;
            if (stage < kStages) {
                ++asking;
                stages->loadBuffersAsynchronously(
                    {CDBufferLoadRequest::create(stage, "stage.wav")});
                --asking;
            }
        });
        stages->loadBuffersAsynchronously({CDBufferLoadRequest::create(0, "tick.wav")});
        firstAnnounced.get_future().wait();
        // Capture runs from before the release until after it, so every refusal line is caught for
        // the count below.
        testing::internal::CaptureStdout();
        going.store(true);
        stages->release();
        soundEngine = nullptr;
        gone.store(true);
        const std::string printed = testing::internal::GetCapturedStdout();
        center.removeObserver(&announced);
        // All 6 stages must be announced, none on another thread and none after the engine has
        // gone.
        EXPECT_EQ(announced.load(), kStages);
        EXPECT_EQ(elsewhere.load(), 0);
        EXPECT_EQ(afterGone.load(), 0);
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), refused.load()) << printed;
    }
}

TEST_F(CDSoundEngineTest, ReleasingAnEngineLeavesAnotherEnginesContextCurrent) {
    CDSoundEngine* later = owned(CDSoundEngine::create());
    ASSERT_NE(later, nullptr);
    soundEngine->release();
    soundEngine = nullptr;
    // Releasing the first engine must leave the second engine's context current rather than
    // clearing it, and the second engine must still load and play.
    EXPECT_EQ(al::getCurrentContext(), later->openALContext());
    ASSERT_TRUE(later->loadBufferFromData(0, tone.data(), al::kFormatMono16,
                                          static_cast<int>(tone.size() * 2), 22050));
    EXPECT_NE(later->playSound(0, 0, 1, 0, 1, false), CD_NO_SOURCE);
    later->release();
    // Releasing the last engine leaves no context current.
    EXPECT_EQ(al::getCurrentContext(), nullptr);
}

TEST(CDSoundEngineWithoutDevice, RefusesEveryPlayAndLoad) {
    // The device is unavailable only while the engine is made. The engine is built but not
    // functioning, and later tests get a device.
    host::AudioDevice::setUnavailable(true);
    CDSoundEngine* soundEngine = owned(CDSoundEngine::create());
    host::AudioDevice::setUnavailable(false);
    ASSERT_NE(soundEngine, nullptr);
    EXPECT_FALSE(soundEngine->functioning());
    std::vector<std::int16_t> tone = toneSamples(0.1, 8000, 1);
    EXPECT_FALSE(soundEngine->loadBufferFromData(0, tone.data(), al::kFormatMono16,
                                                 static_cast<int>(tone.size() * 2), 8000));
    EXPECT_EQ(soundEngine->playSound(0, 0, 1, 0, 1, false), CD_MUTE);
    // Stop and mute on an engine without a device are called only to show they return.
    soundEngine->stopAllSounds();
    soundEngine->setMute(true);
    soundEngine->release();
}

// Exit waits for every engine's loads, then stops the shared output. A load asked for after that
// wait (by a game's own thread, say) that would run once the stop has begun is refused as for an
// engine that goes: one log line, its end announced, nothing loaded.
TEST(CDSoundEngineExit, LoadsAskedForOnceTheOutputHasStoppedAreRefusedAndAnnounced) {
    const char* const scenario = "loads asked for once the output has stopped";
    // In the fresh program started by runInFreshProgram, the scenario name matches and this branch
    // runs. In this process it is skipped and only the child's exit is checked.
    if (freshRunScenario() == scenario) {
        // Made before the engine registers its exit work, so it goes after all of it.
        static struct AfterTheOutputStops {
            CDSoundEngine* engine = nullptr;
            // The destructor runs during exit, after the engine's exit work. A new thread asks for
            // id 1; exactly one end must be announced with nothing loaded, otherwise std::_Exit(3)
            // leaves at once with a failing status.
            ~AfterTheOutputStops() {
                std::atomic<int> announced{0};
                auto& center = host::NotificationCenter::defaultCenter();
                center.addObserver(&announced, kCDN_AsynchLoadComplete,
                                   [&announced](const host::Notification&) { ++announced; });
                CDSoundEngine* const soundEngine = engine;
                std::thread([soundEngine] {
                    soundEngine->loadBuffersAsynchronously(
                        {CDBufferLoadRequest::create(1, shippedSound("yum.mp3"))});
                }).join();
                engine->waitForAsynchronousLoads();
                center.removeObserver(&announced);
                if (announced.load() != 1 || engine->validateBufferId(1)) {
                    std::fprintf(stderr, "%d ends announced; the sound loaded: %d\n",
                                 announced.load(), engine->validateBufferId(1));
                    std::_Exit(3);
                }
            }
        } afterTheOutputStops;
        afterTheOutputStops.engine = CDSoundEngine::createOwned().detach();
        // The engine's loader thread is there, and its loads waited for at exit.
        ASSERT_TRUE(
            loadAsynchronously(afterTheOutputStops.engine, shippedSound("yum.mp3"), 0, 1, [] {}));
        ASSERT_TRUE(afterTheOutputStops.engine->validateBufferId(0));
        // std::exit runs exit handlers and static destructors, so both the engine's exit work and
        // the destructor above run.
        std::exit(0);
    }
    const FreshRun exited = runInFreshProgram(scenario);
    EXPECT_TRUE(WIFEXITED(exited.status) && WEXITSTATUS(exited.status) == 0)
        << "status " << exited.status << ":\n"
        << exited.output;
    const std::string refusal =
        "CDSoundEngine: 1 sound loads refused: the sound output has stopped";
    const std::size_t at = exited.output.find(refusal);
    EXPECT_NE(at, std::string::npos) << exited.output;
    // The child must exit with 0 and print the refusal exactly once; the search from at + 1 shows
    // there is no second copy.
    EXPECT_EQ(exited.output.find(refusal, at + 1), std::string::npos) << exited.output;
}

// A game's own thread loads sounds over and over while the process exits as a game that quits
// does: its loads end before the output stops or are refused, never reaching OpenAL while the
// process takes it down.
TEST(CDSoundEngineExit, AThreadAskingForLoadsWhileTheProcessExitsEndsCleanly) {
    // Engine and counter are static so the captureless thread lambda can reach them. The detached
    // thread is still looping when the body returns and the program exits.
    expectCleanExits({{"a thread asks for loads", 10, [] {
                           static CDSoundEngine* const soundEngine =
                               CDSoundEngine::createOwned().detach();
                           static std::atomic<int> loaded{0};
                           std::thread([] {
                               // Ids cycle through 0 to 3, so the thread keeps reloading ids that
                               // are already loaded.
                               for (int id = 0;; id = (id + 1) % 4) {
                                   soundEngine->loadBuffersAsynchronously(
                                       {CDBufferLoadRequest::create(id, shippedSound("yum.mp3"))});
                                   soundEngine->waitForAsynchronousLoads();
                                   ++loaded;
                               }
                           }).detach();
                           // The body returns once two loads have ended, leaving the thread
                           // mid-loop as exit begins.
                           while (loaded.load() < 2) {
                               std::this_thread::yield();
                           }
                       }}});
}

}  // namespace
}  // namespace audio
