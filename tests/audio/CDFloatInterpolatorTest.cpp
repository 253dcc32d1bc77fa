/*
 * Checks the values the float interpolator gives for each curve type, then how a sound-engine
 * fader drives the engine's master gain through it. It then checks how an asynchronous batch of
 * buffer loads marks ids valid, reports progress and posts completion notices on the default
 * notification center. The loader tests observe kCDN_AsynchLoadComplete with a lambda keyed by an
 * object's address and poll with waitUntil. The engine tests empty the current release pool before
 * releasing their engine.
 */
#include "engine/audio/ios/CDFloatInterpolator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/audio/ios/CDBufferLoadRequest.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDPropertyModifier.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "host/app/NotificationCenter.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"
#include "tests/support/WaitUntil.h"

namespace audio {
namespace {

// Worked checks: linear 2→4 at 0.25 is 2 + 0.25 × 2 = 2.5, and at 1.5 it stays at 4, so times past
// 1 hold the end value. The S-curve at 0.25 matches 3t² − 2t³ = 0.1875 − 0.03125 = 0.15625.
TEST(CDFloatInterpolatorTest, CurvesRunFromStartToEnd) {
    struct Case {
        int type;
        float start;
        float end;
        float t;
        // For the rising exponential, the midpoint expects 2^-5 less 0.001, a time just below 1
        // still sits near 0.999, and t = 1 reaches 1 exactly. Falling from 1, it is expected to
        // halve by t = 0.1. Type 7, which has no named curve, gives 0 part way but the end value
        // at t = 1.
        float expected;
    } cases[] = {
        {kIT_Linear, 2.0f, 4.0f, 0.25f, 2.5f},
        {kIT_Linear, 2.0f, 4.0f, 1.5f, 4.0f},
        {kIT_SCurve, 0.0f, 1.0f, 0.5f, 0.5f},
        {kIT_SCurve, 0.0f, 1.0f, 0.25f, 0.15625f},
        {kIT_Exponential, 0.0f, 1.0f, 0.0f, 0.0f},
        {kIT_Exponential, 0.0f, 1.0f, 0.5f, 0.03125f - 0.001f},
        {kIT_Exponential, 0.0f, 1.0f, 0.99999f, 0.999f},
        {kIT_Exponential, 0.0f, 1.0f, 1.0f, 1.0f},
        {kIT_Exponential, 1.0f, 0.0f, 0.1f, 0.5f},
        {kIT_Exponential, 1.0f, 0.0f, 0.0f, 1.0f},
        {7, 1.0f, 3.0f, 0.5f, 0.0f},
        {7, 1.0f, 3.0f, 1.0f, 3.0f},
    };
    for (const Case& c : cases) {
        CDFloatInterpolator* interpolator = CDFloatInterpolator::create(c.type, c.start, c.end);
        EXPECT_NEAR(interpolator->interpolate(c.t), c.expected, 1e-4)
            << c.type << " " << c.start << "->" << c.end << " at " << c.t;
    }
}

TEST(CDPropertyModifierTest, AnEngineFaderMovesTheMasterGainAndMayStopAtTheEnd) {
    CDSoundEngine* soundEngine = owned(CDSoundEngine::create());
    CDSoundEngineFader* fader = CDSoundEngineFader::create(soundEngine, kIT_Linear, 1.0f, 0.0f);
    fader->modify(0.25f);
    EXPECT_FLOAT_EQ(soundEngine->masterGain(), 0.75f);
    // With the end moved to 0.5, the line is recomputed: 1 + 0.5 × (0.5 − 1) = 0.75, the same gain
    // as before.
    fader->setEndValue(0.5f);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(soundEngine->masterGain(), 0.75f);
    fader->stopTargetWhenComplete = true;
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(soundEngine->masterGain(), 0.5f);
    EXPECT_EQ(fader->interpolationType(), kIT_Linear);
    fader->setInterpolationType(kIT_SCurve);
    EXPECT_EQ(fader->interpolationType(), kIT_SCurve);
    // The base class moves nothing.
    CDPropertyModifier* base = CDPropertyModifier::create(soundEngine, kIT_Linear, 0.0f, 1.0f);
    base->modify(0.5f);
    EXPECT_FLOAT_EQ(soundEngine->masterGain(), 0.5f);
    // Emptying the pool before the engine's release lets the fader and the modifier made with
    // create go first.
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    soundEngine->release();
}

TEST(CDAsynchBufferLoaderTest, LoadsEveryRequestAndAnnouncesTheEnd) {
    TempBundle bundle;
    writeTone(bundle.path("a.wav"), host::SoundFileKind::Wav16, 0.1);
    writeTone(bundle.path("b.mp3"), host::SoundFileKind::Mp3, 0.2);
    CDSoundEngine* soundEngine = owned(CDSoundEngine::create());
    std::atomic<int> notices{0};
    host::NotificationCenter::defaultCenter().addObserver(
        &notices, kCDN_AsynchLoadComplete, [&](const host::Notification&) { ++notices; });
    soundEngine->loadBuffersAsynchronously({CDBufferLoadRequest::create(0, "a.wav"),
                                            CDBufferLoadRequest::create(1, "b.mp3"),
                                            CDBufferLoadRequest::create(70, "missing.wav")});
    // The whole batch posts one notice, not one per request. The observer is removed before the
    // assertion, so a timeout cannot return while the lambda still refers to notices.
    const bool announced = waitUntil([&] { return notices.load() == 1; });
    host::NotificationCenter::defaultCenter().removeObserver(&notices);
    ASSERT_TRUE(announced);
    // The absent file's id, 70, lies past the 64 ids an engine starts with. Its failure still lets
    // progress reach 1.0 and the other two ids load.
    EXPECT_FLOAT_EQ(soundEngine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(soundEngine->validateBufferId(0));
    EXPECT_TRUE(soundEngine->validateBufferId(1));
    EXPECT_FALSE(soundEngine->validateBufferId(70));
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    soundEngine->release();
}

TEST(CDAsynchBufferLoaderTest, ObserversComeAndGoWhileLoadsAnnounceTheirEnd) {
    TempBundle bundle;
    CDSoundEngine* soundEngine = owned(CDSoundEngine::create());
    auto& center = host::NotificationCenter::defaultCenter();
    std::atomic<int> completions{0};
    std::atomic<int> churnCalls{0};
    center.addObserver(&completions, kCDN_AsynchLoadComplete,
                       [&](const host::Notification&) { ++completions; });
    // Each load announces its end on its loader's thread while this thread changes the list.
    std::vector<int> observers(64);
    // Each round's load of an absent file announces its end while 64 observers, keyed by the
    // vector elements' addresses, are being added and removed.
    for (int round = 0; round < 40; ++round) {
        soundEngine->loadBuffersAsynchronously({CDBufferLoadRequest::create(0, "missing.wav")});
        for (int& observer : observers) {
            center.addObserver(&observer, kCDN_AsynchLoadComplete,
                               [&](const host::Notification&) { ++churnCalls; });
        }
        for (int& observer : observers) {
            center.removeObserver(&observer);
        }
    }
    // Releasing the engine waits for its loads.
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    soundEngine->release();
    const int heardAfterTheEnd = churnCalls.load();
    center.postNotification(host::Notification{kCDN_AsynchLoadComplete, nullptr, {}});
    center.removeObserver(&completions);
    // Forty loads plus the manual post make 41 completions. The churn observers were all removed
    // by then, so the post must not raise their count.
    EXPECT_EQ(completions.load(), 41);
    EXPECT_EQ(churnCalls.load(), heardAfterTheEnd);
}

}  // namespace
}  // namespace audio
