/*
 * Sound test helpers: toneSamples builds a 16-bit sine wave, writeTone saves one as a sound file,
 * and soundLevel measures the RMS loudness of a stretch of a file. SoundGuard quiets the audio
 * engine, session and device on construction and destruction. NamedInterruptionListener logs
 * interruption begins and ends under its name and fires one-shot hooks. askTheSession issues a
 * session request directly or from another thread.
 */
#include "tests/support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>
#include <utility>

#include "engine/audio/ios/SimpleAudioEngineIos.h"
#include "engine/core/AutoreleasePool.h"
#include "host/app/RunLoop.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioFile.h"
#include "host/audio/AudioSession.h"

std::vector<std::int16_t> toneSamples(double seconds, int sampleRate, int channels,
                                      double frequency, double amplitude) {
    // Frames truncate toward zero: 0.5 s at 44100 Hz gives 22050 frames, each holding the same
    // sample in every channel, interleaved.
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        // Amplitude is a fraction of full scale, so 0.5 peaks near 16383.
        const double value = amplitude * 32767.0 *
                             std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / sampleRate);
        for (int c = 0; c < channels; ++c) {
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(value);
        }
    }
    return samples;
}

void writeTone(const std::string& path, host::SoundFileKind kind, double seconds, int sampleRate,
               int channels, double amplitude) {
    std::error_code ignored;
    // Missing parent folders are made first; an error here is ignored and shows up as the write
    // failing.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    ASSERT_TRUE(host::writeSoundFile(path, kind, sampleRate, channels,
                                     toneSamples(seconds, sampleRate, channels, 440.0, amplitude)))
        << path;
}

double soundLevel(const std::string& path, double fromSeconds, double toSeconds) {
    std::unique_ptr<host::ExtAudioFile> file = host::ExtAudioFile::open(path, nullptr);
    if (!file) {
        return -1.0;
    }
    const int channels = file->channels();
    // Seconds become frame positions, truncated; an empty or backward range gives -1, as do an
    // unopenable file, a failed seek or nothing read.
    const auto from = static_cast<std::int64_t>(fromSeconds * file->sampleRate());
    const auto to = static_cast<std::int64_t>(toSeconds * file->sampleRate());
    if (to <= from || !file->seekFrame(from)) {
        return -1.0;
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>((to - from) * channels));
    const std::int64_t read = file->readFrames(to - from, samples.data());
    if (read <= 0) {
        return -1.0;
    }
    double sum = 0.0;
    // Only frames actually read count, so a range past the end measures just what remains.
    const std::size_t count = static_cast<std::size_t>(read * channels);
    for (std::size_t i = 0; i < count; ++i) {
        const double value = samples[i] / 32768.0;
        sum += value * value;
    }
    // Root mean square on a -1 to 1 scale: a full-scale sine gives about 0.707.
    return std::sqrt(sum / static_cast<double>(count));
}

namespace {

void quietSound() {
    audio::ios::SimpleAudioEngine::end();
    // The engine's sources and sound engine may still sit in the autorelease pool; the device
    // closes with the last of them.
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    // The shared session is reset and the device marked available again, so no test inherits
    // another's session state or device loss.
    host::AudioSession::sharedInstance().reset();
    host::AudioDevice::setUnavailable(false);
}

}  // namespace

SoundGuard::SoundGuard() {
    quietSound();
}

SoundGuard::~SoundGuard() {
    quietSound();
}

NamedInterruptionListener::NamedInterruptionListener(std::string name,
                                                     std::vector<std::string>& heard)
    : _name(std::move(name)), _heard(heard) {}

void NamedInterruptionListener::beginInterruption() {
    note("begins", onBegins);
}

void NamedInterruptionListener::endInterruption() {
    note("ends", onEnds);
}

void NamedInterruptionListener::audioPlayerBeginInterruption(host::AudioPlayer*) {
    note("begins", onBegins);
}

void NamedInterruptionListener::audioPlayerEndInterruption(host::AudioPlayer*) {
    note("ends", onEnds);
}

void NamedInterruptionListener::note(const char* what, std::function<void()>& then) {
    _heard.push_back(_name + " " + what);
    // Taken out before it runs: it may delete this listener.
    const std::function<void()> act = std::move(then);
    then = nullptr;
    if (act) {
        act();
    }
}

void askTheSession(void (host::AudioSession::*request)(), bool onThePlatformsThread) {
    if (!onThePlatformsThread) {
        (host::AudioSession::sharedInstance().*request)();
        return;
    }
    // The request runs on a separate thread and is joined, then the main run loop gets one refresh
    // so its effects there are visible on return.
    std::thread([request] { (host::AudioSession::sharedInstance().*request)(); }).join();
    host::RunLoop::main().runRefreshes(1);
}
