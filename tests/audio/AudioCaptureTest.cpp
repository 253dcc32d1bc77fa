#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDLongAudioSource.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"

namespace audio {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void sleepUntil(Clock::time_point start, double seconds) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(seconds)));
}

// Plays effects and music into OpenAL's wave-file output and listens to the file. The file is
// kept, in "audio-capture" beside the tests, to be heard. The output must be chosen before the
// process's first OpenAL call, which this case (a process of its own under ctest) makes.
TEST(AudioCapture, WhatSoundsOnTheWaveOutput) {
    TempBundle bundle;
    writeTone(bundle.path("effect.wav"), host::SoundFileKind::Wav16, 0.3, 22050, 1, 0.5);
    writeTone(bundle.path("music.mp3"), host::SoundFileKind::Mp3, 0.4, 22050, 2, 0.5);

    const std::filesystem::path folder = std::filesystem::absolute("audio-capture");
    std::filesystem::create_directories(folder);
    const std::string wave = (folder / "capture.wav").string();
    const std::string config = (folder / "alsoft.conf").string();
    std::filesystem::remove(wave);
    {
        std::ofstream out(config);
        out << "[general]\ndrivers = wave\n[wave]\nfile = " << wave << "\n";
    }
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);

    CDSoundEngine* effects = owned(CDSoundEngine::create());
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(effects->functioning());
    ASSERT_TRUE(effects->loadBuffer(0, "effect.wav"));
    CDLongAudioSource* music = owned(CDLongAudioSource::create());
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

    sleepUntil(start, 0.2);
    double at = secondsSince(start);
    ASSERT_NE(effects->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), CD_MUTE);
    expectSpan("an effect tone", at + 0.05, at + 0.25, true);
    expectSpan("after the effect", at + 0.45, at + 0.55, false);

    sleepUntil(start, 0.8);
    effects->setMute(true);
    at = secondsSince(start);
    effects->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    expectSpan("a muted effect", at + 0.02, at + 0.3, false);

    sleepUntil(start, 1.4);
    effects->setMute(false);
    at = secondsSince(start);
    effects->playSound(0, 0, 1.0f, 0.0f, 0.0f, false);
    expectSpan("a zero-gain effect", at + 0.02, at + 0.3, false);

    sleepUntil(start, 2.0);
    music->setNumberOfLoops(-1);
    at = secondsSince(start);
    music->play();
    expectSpan("looping music past its length", at + 0.5, at + 0.9, true);

    sleepUntil(start, 3.0);
    music->pause();
    at = secondsSince(start);
    expectSpan("paused music", at + 0.15, at + 0.55, false);

    sleepUntil(start, 3.7);
    // The last user of the device closes it, which finishes the file.
    music->release();
    effects->release();

    ASSERT_TRUE(std::filesystem::exists(wave));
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

}  // namespace
}  // namespace audio
