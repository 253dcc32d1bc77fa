// Sound on the null output. Two measures, each against a baseline run side by side in every
// iteration so that a shared, noisy machine shifts both alike:
// - playEffect of a preloaded effect through the facade against the bare OpenAL calls a play
//   makes (stop, five property sets, play) on one source; "ratio" should stay within 3.
// - the converting reader decoding a 1-s MP3 against libsndfile (through the host's reader)
//   decoding it straight into a buffer of the right size; "ratio" should stay within 1.5.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/ScratchFolder.h"
#include "engine/audio/ios/CDAudioManager.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDOpenALSupport.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/audio/ios/SimpleAudioEngine.h"
#include "host/audio/AudioFile.h"
#include "host/audio/AudioFileWriter.h"
#include "host/audio/OpenAL.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds a sawtooth at 440 Hz with 64 steps per cycle, mapped from 0..63 to -12800..12400. For
// example, at rate 22050 and i = 100, 2816000 / 22050 is 127, 127 % 64 is 63, and 63 × 400 − 12800
// gives 12400.
std::vector<std::int16_t> tone(int frames, int rate) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>((i * 440 * 64 / rate) % 64 * 400 - 12800);
    }
    return samples;
}

// The effect is 2205 frames at 22050 Hz, a tenth of a second of mono 16-bit sound.
void BM_PlayEffectAgainstBareOpenAL(benchmark::State& state) {
    const std::string effect = bench::scratchFolder() + "/effect.wav";
    if (!host::writeSoundFile(effect, host::SoundFileKind::Wav16, 22050, 1, tone(2205, 22050))) {
        state.SkipWithError("no effect file");
        return;
    }
    audio::SimpleAudioEngine* facade = audio::SimpleAudioEngine::getInstance();
    facade->preloadEffect(effect.c_str());
    audio::CDSoundEngine* engine = audio::CDAudioManager::sharedManager()->soundEngine();
    // This first play checks that effects really sound here, and its return value is then used as
    // the OpenAL source that the bare arm drives.
    const unsigned int first = facade->playEffect(effect.c_str());
    // A mute or no-source result, or an engine that is not functioning, means there is nothing
    // real to time, so the benchmark skips.
    if (!engine->functioning() || first == audio::CD_MUTE || first == audio::CD_NO_SOURCE) {
        state.SkipWithError("effects do not play here");
        return;
    }
    // The bare arm rebinds the very buffer the facade attached to that source, so both arms play
    // the same data on the same source.
    host::al::Uint buffer = 0;
    host::al::getSourcei(first, host::al::kBuffer, reinterpret_cast<host::al::Int*>(&buffer));

    double bareSeconds = 0.0;
    double facadeSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        host::al::sourceStop(first);
        host::al::sourcei(first, host::al::kBuffer, static_cast<host::al::Int>(buffer));
        host::al::sourcef(first, host::al::kPitch, 1.0f);
        host::al::sourcei(first, host::al::kLooping, 0);
        host::al::sourcef(first, host::al::kGain, 1.0f);
        host::al::source3f(first, host::al::kPosition, 0.0f, 0.0f, 0.0f);
        host::al::sourcePlay(first);
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(facade->playEffect(effect.c_str()));
        const auto end = Clock::now();
        bareSeconds += std::chrono::duration<double>(middle - start).count();
        facadeSeconds += std::chrono::duration<double>(end - middle).count();
        // Only the facade's time becomes the reported iteration time; the bare time only feeds the
        // ratio.
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    facade->stopAllEffects();
    // The ratio falls back to 0 when no bare time was collected, so a skipped run divides by
    // nothing.
    state.counters["ratio"] = bareSeconds > 0.0 ? facadeSeconds / bareSeconds : 0.0;
}
BENCHMARK(BM_PlayEffectAgainstBareOpenAL)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DecodeMp3AgainstStraightRead(benchmark::State& state) {
    const std::string music = bench::scratchFolder() + "/second.mp3";
    // The tone is 44100 frames at 44100 Hz, one second of mono sound written as MP3.
    if (!host::writeSoundFile(music, host::SoundFileKind::Mp3, 44100, 1, tone(44100, 44100))) {
        state.SkipWithError("no MP3 file");
        return;
    }
    double straightSeconds = 0.0;
    double loaderSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::unique_ptr<host::ExtAudioFile> file = host::ExtAudioFile::open(music, nullptr);
        // If the file does not open, the buffer is empty and frames stays 0, which the check below
        // reports.
        std::vector<std::int16_t> ready(static_cast<std::size_t>(file ? file->lengthFrames() : 0));
        const std::int64_t frames =
            file ? file->readFrames(static_cast<std::int64_t>(ready.size()), ready.data()) : 0;
        benchmark::DoNotOptimize(ready.data());
        file.reset();
        const auto middle = Clock::now();
        int size = 0;
        int format = 0;
        int rate = 0;
        // The loader hands back a buffer the caller frees with std::free; the size, format and
        // rate it writes are not used here.
        void* data = audio::loadOpenALAudioData(music, &size, &format, &rate);
        benchmark::DoNotOptimize(data);
        std::free(data);
        const auto end = Clock::now();
        // The check comes after both arms are timed, and break keeps a failed iteration's times
        // out of the totals.
        if (frames <= 0 || !data) {
            state.SkipWithError("the MP3 did not decode");
            break;
        }
        straightSeconds += std::chrono::duration<double>(middle - start).count();
        loaderSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    state.counters["ratio"] = straightSeconds > 0.0 ? loaderSeconds / straightSeconds : 0.0;
}
BENCHMARK(BM_DecodeMp3AgainstStraightRead)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
