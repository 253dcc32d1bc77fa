#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDLongAudioSource.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioPlayer.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"

namespace audio {
namespace {

constexpr int kRate = host::AudioDevice::kLoopbackRate;
constexpr int kSliceFrames = kRate / 100;  // 10 ms

// Plays effects and music into an output the test mixes itself, 10 ms at a time on its own
// clock. Before each slice every music stream catches up with what it was told, so the recording
// holds what the sources did over the mixed time however slowly the machine runs the threads.
// The recording is kept, in "audio-capture" beside the tests, to be heard.
class AudioCapture : public ::testing::Test {
protected:
    void SetUp() override {
        output = host::AudioDevice::openRenderedOnRequest();
        ASSERT_NE(output, nullptr);
    }

    // The sound engine and the music let go of the output before it is closed, also when the
    // test stops early, so later tests get the shared device again.
    void TearDown() override {
        if (music) {
            music->release();
        }
        if (effects) {
            effects->release();
        }
        if (output) {
            output->close();
        }
    }

    double recordedSeconds() const { return static_cast<double>(frames()) / kRate; }

    void recordUntil(double seconds) {
        const auto until = static_cast<std::size_t>(seconds * kRate);
        while (frames() < until) {
            ASSERT_TRUE(host::AudioPlayer::waitForStreamTurns());
            const std::size_t slice = std::min<std::size_t>(kSliceFrames, until - frames());
            const std::size_t at = samples.size();
            samples.resize(at + slice * 2);
            ASSERT_TRUE(output->render(&samples[at], static_cast<int>(slice)));
        }
    }

    std::size_t frames() const { return samples.size() / 2; }

    host::AudioDevice* output = nullptr;
    CDSoundEngine* effects = nullptr;
    CDLongAudioSource* music = nullptr;
    std::vector<std::int16_t> samples;
};

TEST_F(AudioCapture, WhatSoundsOnTheWaveOutput) {
    TempBundle bundle;
    writeTone(bundle.path("effect.wav"), host::SoundFileKind::Wav16, 0.3, 22050, 1, 0.5);
    writeTone(bundle.path("music.mp3"), host::SoundFileKind::Mp3, 0.4, 22050, 2, 0.5);

    effects = owned(CDSoundEngine::create());
    ASSERT_TRUE(effects->functioning());
    ASSERT_TRUE(effects->loadBuffer(0, "effect.wav"));
    music = owned(CDLongAudioSource::create());
    music->load("music.mp3");
    ASSERT_NE(music->audioSourcePlayer(), nullptr);

    struct Span {
        const char* what;
        double from;
        double to;
        bool heard;
    };
    std::vector<Span> spans;
    auto expectSpan = [&](const char* what, double from, double to, bool heard) {
        spans.push_back(Span{what, from, to, heard});
    };

    recordUntil(0.2);
    double at = recordedSeconds();
    ASSERT_NE(effects->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), CD_MUTE);
    expectSpan("an effect tone", at + 0.05, at + 0.25, true);
    expectSpan("after the effect", at + 0.45, at + 0.55, false);

    recordUntil(0.8);
    effects->setMute(true);
    at = recordedSeconds();
    effects->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    expectSpan("a muted effect", at + 0.02, at + 0.3, false);

    recordUntil(1.4);
    effects->setMute(false);
    at = recordedSeconds();
    effects->playSound(0, 0, 1.0f, 0.0f, 0.0f, false);
    expectSpan("a zero-gain effect", at + 0.02, at + 0.3, false);

    recordUntil(2.0);
    music->setNumberOfLoops(-1);
    at = recordedSeconds();
    music->play();
    expectSpan("looping music past its length", at + 0.5, at + 0.9, true);

    recordUntil(3.0);
    music->pause();
    at = recordedSeconds();
    expectSpan("paused music", at + 0.15, at + 0.55, false);

    recordUntil(3.7);

    const std::filesystem::path folder = std::filesystem::absolute("audio-capture");
    std::filesystem::create_directories(folder);
    const std::string wave = (folder / "capture.wav").string();
    ASSERT_TRUE(host::writeSoundFile(wave, host::SoundFileKind::Wav16, kRate, 2, samples));
    std::printf("Sound written to %s\n", wave.c_str());
    for (const Span& span : spans) {
        const double level = soundLevel(wave, span.from, span.to);
        ASSERT_GE(level, 0.0) << span.what;
        std::printf("%s, %.2f-%.2f s: level %.4f\n", span.what, span.from, span.to, level);
        if (span.heard) {
            EXPECT_GT(level, 0.05) << span.what;
        } else {
            EXPECT_LT(level, 0.005) << span.what;
        }
    }
}

// The recording's output stands in for the shared device only while it is open: tests after it
// in the same process play on the shared device again.
TEST(AudioCaptureOutput, StandsInForTheSharedDeviceUntilClosed) {
    host::AudioDevice* output = host::AudioDevice::openRenderedOnRequest();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(host::AudioDevice::openRenderedOnRequest(), nullptr);
    host::AudioDevice* during = host::AudioDevice::open();
    ASSERT_EQ(during, output);
    std::int16_t frame[2] = {1, 1};
    EXPECT_TRUE(output->render(frame, 1));
    EXPECT_EQ(frame[0], 0);
    during->close();
    output->close();

    host::AudioDevice* after = host::AudioDevice::open();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->name(), "rendered on request");
    EXPECT_FALSE(after->render(frame, 1));
    after->close();
}

}  // namespace
}  // namespace audio
