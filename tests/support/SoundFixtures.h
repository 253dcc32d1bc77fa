#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/audio/AudioFileWriter.h"
#include "host/audio/AudioPlayer.h"
#include "host/audio/AudioSession.h"

/// Interleaved 16-bit samples of a sine tone (the same in every channel); amplitude 0 gives
/// silence.
std::vector<std::int16_t> toneSamples(double seconds, int sampleRate, int channels,
                                      double frequency = 440.0, double amplitude = 0.5);

/// Writes a tone as a sound file, making its folder; fails the current test when it cannot.
void writeTone(const std::string& path, host::SoundFileKind kind, double seconds,
               int sampleRate = 44100, int channels = 1, double amplitude = 0.5);

/// The root mean square (0 to 1) of a sound file's samples between two times, all channels
/// together; -1 when the file cannot be read or the span is empty.
double soundLevel(const std::string& path, double fromSeconds, double toSeconds);

/// A test's hold on the process's sound. The simple audio engine, the audio manager it makes and
/// the audio session belong to the process and outlive any one test. When the guard is made, and
/// again when it goes, it ends the engine and the manager (their music stops, their output device
/// closes) and puts the session and the output device back to their quiet defaults, so each test
/// starts from a process that has never played a sound, whatever ran before it.
class SoundGuard {
public:
    SoundGuard();
    ~SoundGuard();

    SoundGuard(const SoundGuard&) = delete;
    SoundGuard& operator=(const SoundGuard&) = delete;
};

/// A delegate of the audio session or of players that notes what it hears ("NAME begins", "NAME
/// ends") in a log it may share with others, so that the log outlives the delegates a test
/// deletes. It acts once when it next hears that an interruption begins, or ends.
class NamedInterruptionListener : public host::AudioSessionDelegate,
                                  public host::AudioPlayerDelegate {
public:
    NamedInterruptionListener(std::string name, std::vector<std::string>& heard);

    std::function<void()> onBegins;
    std::function<void()> onEnds;

    void beginInterruption() override;
    void endInterruption() override;
    void audioPlayerBeginInterruption(host::AudioPlayer* player) override;
    void audioPlayerEndInterruption(host::AudioPlayer* player) override;

private:
    void note(const char* what, std::function<void()>& then);

    std::string _name;
    std::vector<std::string>& _heard;
};

/// Asks the audio session for an interruption's begin or end (request) as the platform does, on
/// a thread of its own, after which the main run loop turns once and delivers it; or on this (the
/// main) thread, which delivers it before the request returns.
void askTheSession(void (host::AudioSession::*request)(), bool onThePlatformsThread);
