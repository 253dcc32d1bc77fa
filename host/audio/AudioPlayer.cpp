#include "host/audio/AudioPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/app/PlatformLog.h"
#include "host/app/RunLoop.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioFile.h"
#include "host/audio/AudioSession.h"
#include "host/audio/OpenAL.h"

namespace host {

namespace {

constexpr int kQueuedBuffers = 4;
constexpr std::int64_t kChunkFrames = 4096;  // about 0.1 s at 44.1 kHz
constexpr auto kStreamTurn = std::chrono::milliseconds(10);
// Only a guard against a streaming thread that hangs: a turn takes milliseconds.
constexpr auto kTurnGuard = std::chrono::seconds(30);

}  // namespace

/// What the player and its streaming thread share. The thread keeps it alive while it runs;
/// owner is cleared when the player goes, so late finish reports find no one.
struct AudioPlayer::Stream {
    mutable std::mutex mutex;
    std::condition_variable wake;
    AudioPlayer* owner = nullptr;
    AudioPlayerDelegate* delegate = nullptr;

    // Requests, applied by the thread.
    bool playing = false;
    bool quit = false;
    /// Set by the first close, or by exit's stop of the output: plays are refused from then on.
    bool closed = false;
    bool seekPending = false;
    std::int64_t seekFrame = 0;
    float volume = 1.0f;
    bool volumeChanged = true;
    int numberOfLoops = 0;
    int loopsDone = 0;

    // What the thread reports back.
    std::int64_t positionFrame = 0;

    // Turns asked for by waitForStreamTurns, and the turns begun and ended.
    bool turnWanted = false;
    std::uint64_t turnsBegun = 0;
    std::uint64_t turnsDone = 0;
    std::condition_variable turned;

    // Fixed once made.
    std::unique_ptr<ExtAudioFile> file;
    AudioDevice* device = nullptr;
    al::Context* context = nullptr;
    double rate = 0.0;
    int channels = 0;
    std::int64_t lengthFrames = 0;
    std::string path;
    std::thread thread;

    /// The first close runs the closing; a close on another thread meanwhile waits for it.
    std::once_flag closing;
    /// The first finish joins the thread; another one meanwhile waits for the join.
    std::once_flag threadEnding;

    void run();
    /// Posts the end to the main thread; called with the stream's mutex held, so that the post is
    /// made before anyone can see the player stopped.
    void reportFinish(bool successfully);
    /// Ends the streaming thread and returns once it has ended, from any thread and however many
    /// finish at once.
    void finish();
    /// Falls silent for good: plays are refused and the streaming thread ends.
    void stopForGood();
};

void AudioPlayer::Stream::finish() {
    std::call_once(threadEnding, [this] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        turned.notify_all();
        if (thread.joinable()) {
            thread.join();
        }
    });
}

void AudioPlayer::Stream::stopForGood() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
        playing = false;
    }
    finish();
}

namespace {

/// The streams whose thread may still run: every streaming thread is ended and joined by exit's
/// stop of the output, before the device closes, wherever and whenever its player was made (a
/// player that outlives main, or one made by exit-time code). A stream stays here until its
/// thread has ended. Never destroyed: exit reads it.
struct LiveStreams {
    std::mutex mutex;
    std::vector<std::shared_ptr<AudioPlayer::Stream>> streams;
};

LiveStreams& liveStreams() {
    static auto* live = new LiveStreams();
    return *live;
}

/// The output's stop: every streaming thread ends, its player silent for good.
void endLiveStreams() {
    std::vector<std::shared_ptr<AudioPlayer::Stream>> streams;
    {
        std::lock_guard<std::mutex> lock(liveStreams().mutex);
        streams = liveStreams().streams;
    }
    // Joined with the lock let go; a player's close on another thread meanwhile waits for the
    // same join.
    for (const std::shared_ptr<AudioPlayer::Stream>& stream : streams) {
        stream->stopForGood();
    }
}

/// Called inside the output use that makes the stream's context, so that the output's stop either
/// finds the stream or is not yet under way.
void addLiveStream(const std::shared_ptr<AudioPlayer::Stream>& stream) {
    static const bool registered = [] {
        AudioDevice::addStopWork(endLiveStreams);
        return true;
    }();
    (void)registered;
    std::lock_guard<std::mutex> lock(liveStreams().mutex);
    liveStreams().streams.push_back(stream);
}

void removeLiveStream(const AudioPlayer::Stream* stream) {
    std::lock_guard<std::mutex> lock(liveStreams().mutex);
    std::vector<std::shared_ptr<AudioPlayer::Stream>>& streams = liveStreams().streams;
    streams.erase(std::remove_if(streams.begin(), streams.end(),
                                 [stream](const std::shared_ptr<AudioPlayer::Stream>& live) {
                                     return live.get() == stream;
                                 }),
                  streams.end());
}

}  // namespace

void AudioPlayer::Stream::reportFinish(bool successfully) {
    if (!owner) {
        return;
    }
    std::weak_ptr<Stream> weak = owner->_stream;
    RunLoop::main().addOperation([weak, successfully] {
        std::shared_ptr<Stream> stream = weak.lock();
        if (!stream) {
            return;
        }
        AudioPlayer* player;
        AudioPlayerDelegate* delegate;
        {
            std::lock_guard<std::mutex> lock(stream->mutex);
            player = stream->owner;
            delegate = stream->delegate;
        }
        if (player && delegate) {
            delegate->audioPlayerDidFinishPlaying(player, successfully);
        }
    });
}

void AudioPlayer::Stream::run() {
    const al::ThreadContext streamContext(context);
    al::Uint source = 0;
    al::Uint buffers[kQueuedBuffers] = {};
    al::getError();
    al::genSources(1, &source);
    al::genBuffers(kQueuedBuffers, buffers);
    const bool usable = al::getError() == al::kNoError;
    if (!usable) {
        platformLog("AudioPlayer: no source for %s; it stays silent", path.c_str());
    }

    std::vector<al::Uint> freeBuffers(buffers, buffers + kQueuedBuffers);
    // The queued buffers in play order: the file frame each starts at and its length.
    std::deque<std::pair<std::int64_t, std::int64_t>> queued;
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(kChunkFrames * channels));
    const al::Enum format = channels == 2 ? al::kFormatStereo16 : al::kFormatMono16;
    std::int64_t decodeFrame = 0;
    bool ended = false;
    bool broken = false;
    bool sourcePlaying = false;

    auto clearQueue = [&] {
        al::sourceStop(source);
        al::sourcei(source, al::kBuffer, 0);
        freeBuffers.assign(buffers, buffers + kQueuedBuffers);
        queued.clear();
        sourcePlaying = false;
    };

    std::unique_lock<std::mutex> lock(mutex);
    bool playingSeen = false;
    // A request is found by what it changed, so one made while the last turn ran unlocked (its
    // wake-up unheard) is still applied at once: a pause is never left waiting for a later call.
    const auto asked = [&] {
        return quit || turnWanted || seekPending || volumeChanged || playing != playingSeen;
    };
    while (!quit) {
        if (playing) {
            wake.wait_for(lock, kStreamTurn, asked);
        } else {
            wake.wait(lock, asked);
        }
        if (quit) {
            break;
        }
        turnWanted = false;
        ++turnsBegun;
        playingSeen = playing;
        const bool wantPlaying = playing && usable && !broken;
        const bool seek = seekPending;
        const std::int64_t seekTo = seekFrame;
        seekPending = false;
        const bool applyVolume = volumeChanged;
        const float gain = volume;
        volumeChanged = false;
        lock.unlock();

        if (seek) {
            clearQueue();
            decodeFrame = file->seekFrame(seekTo) ? seekTo : 0;
            if (decodeFrame == 0) {
                file->seekFrame(0);
            }
            ended = false;
        }
        if (applyVolume) {
            al::sourcef(source, al::kGain, gain);
        }

        std::int64_t position = -1;
        bool finished = false;
        if (wantPlaying) {
            al::Int processed = 0;
            al::getSourcei(source, al::kBuffersProcessed, &processed);
            for (al::Int i = 0; i < processed && !queued.empty(); ++i) {
                al::Uint done = 0;
                al::sourceUnqueueBuffers(source, 1, &done);
                freeBuffers.push_back(done);
                queued.pop_front();
            }
            while (!freeBuffers.empty() && !ended) {
                const std::int64_t read = file->readFrames(kChunkFrames, chunk.data());
                if (read > 0) {
                    const al::Uint buffer = freeBuffers.back();
                    freeBuffers.pop_back();
                    al::bufferData(buffer, format, chunk.data(),
                                   static_cast<int>(read * channels * 2), static_cast<int>(rate));
                    al::sourceQueueBuffers(source, 1, &buffer);
                    queued.emplace_back(decodeFrame, read);
                    decodeFrame += read;
                    continue;
                }
                if (read < 0) {
                    platformLog("AudioPlayer: %s breaks while streaming; it stops", path.c_str());
                    broken = true;
                    ended = true;
                    break;
                }
                std::lock_guard<std::mutex> loopLock(mutex);
                if (decodeFrame > 0 && (numberOfLoops < 0 || loopsDone < numberOfLoops) &&
                    file->seekFrame(0)) {
                    ++loopsDone;
                    decodeFrame = 0;
                } else {
                    ended = true;
                }
            }
            al::Int state = al::kStopped;
            al::getSourcei(source, al::kSourceState, &state);
            if (!queued.empty() && state != al::kPlaying) {
                // A first start, a resume after a pause, or a restart after running dry.
                al::sourcePlay(source);
                sourcePlaying = true;
            }
            if (queued.empty() && ended) {
                finished = true;
            } else if (!queued.empty()) {
                al::Int offset = 0;
                al::getSourcei(source, al::kSampleOffset, &offset);
                position = queued.front().first + offset;
            }
        } else if (sourcePlaying) {
            al::sourcePause(source);
            sourcePlaying = false;
            if (!queued.empty()) {
                al::Int offset = 0;
                al::getSourcei(source, al::kSampleOffset, &offset);
                position = queued.front().first + offset;
            }
        }

        lock.lock();
        if (finished) {
            // As a player does at its end: not playing, back at the start, loops counted anew.
            playing = false;
            loopsDone = 0;
            positionFrame = 0;
            clearQueue();
            file->seekFrame(0);
            decodeFrame = 0;
            ended = false;
            reportFinish(!broken);
        } else if (position >= 0 && !seekPending) {
            positionFrame = position;
        }
        ++turnsDone;
        turned.notify_all();
    }
    lock.unlock();

    al::sourceStop(source);
    al::sourcei(source, al::kBuffer, 0);
    al::deleteSources(1, &source);
    al::deleteBuffers(kQueuedBuffers, buffers);
}

std::unique_ptr<AudioPlayer> AudioPlayer::create(const std::string& path, std::string* error) {
    std::string reason;
    std::unique_ptr<ExtAudioFile> file = ExtAudioFile::open(path, &reason);
    if (file && file->channels() > 2) {
        reason = "more than two channels";
        file.reset();
    }
    if (!file) {
        if (error) {
            *error = reason;
        }
        return nullptr;
    }
    // Made inside a use of the output: exit's stop either finds the streaming thread, and ends it
    // before the device closes, or has begun and refuses the player.
    const AudioDevice::OutputUse use;
    AudioDevice* device = use ? AudioDevice::open() : nullptr;
    al::Context* context = device ? al::createContext(device) : nullptr;
    if (!context) {
        if (device) {
            device->close();
        }
        if (error) {
            *error = "no audio output device";
        }
        return nullptr;
    }

    std::unique_ptr<AudioPlayer> player(new AudioPlayer());
    player->_path = path;
    auto stream = std::make_shared<Stream>();
    stream->owner = player.get();
    stream->rate = file->sampleRate();
    stream->channels = file->channels();
    stream->lengthFrames = file->lengthFrames();
    stream->file = std::move(file);
    stream->device = device;
    stream->context = context;
    stream->path = path;
    player->_stream = stream;
    AudioSession::sharedInstance().addPlayer(player.get());
    stream->thread = std::thread([stream] { stream->run(); });
    addLiveStream(stream);
    return player;
}

AudioPlayer::~AudioPlayer() {
    close();
    std::lock_guard<std::mutex> lock(_stream->mutex);
    _stream->owner = nullptr;
}

void AudioPlayer::close() {
    Stream& stream = *_stream;
    // Whichever close comes first lets go of the output; a close on another thread meanwhile
    // returns only once that is done, as the first does.
    std::call_once(stream.closing, [this, &stream] {
        {
            // The streaming thread ends before its context goes. Once exit has begun stopping the
            // output, its stop ends the thread too (the first to come joins it, the other waits)
            // and the context goes with the device.
            const AudioDevice::OutputUse use;
            stream.stopForGood();
            if (use) {
                al::destroyContext(stream.context);
            }
        }
        AudioSession::sharedInstance().removePlayer(this);
        removeLiveStream(&stream);
        stream.device->close();
    });
}

bool AudioPlayer::waitForStreamTurns() {
    std::vector<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard<std::mutex> lock(liveStreams().mutex);
        streams = liveStreams().streams;
    }
    // Every thread is asked first, so that they turn side by side.
    std::vector<std::uint64_t> targets;
    for (const std::shared_ptr<Stream>& stream : streams) {
        {
            std::lock_guard<std::mutex> lock(stream->mutex);
            targets.push_back(stream->turnsBegun + 1);
            stream->turnWanted = true;
        }
        stream->wake.notify_all();
    }
    bool allTurned = true;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        Stream& stream = *streams[i];
        std::unique_lock<std::mutex> lock(stream.mutex);
        allTurned = stream.turned.wait_for(lock, kTurnGuard, [&] {
            return stream.quit || stream.turnsDone >= targets[i];
        }) && allTurned;
    }
    return allTurned;
}

bool AudioPlayer::prepareToPlay() {
    return true;
}

bool AudioPlayer::play() {
    {
        std::lock_guard<std::mutex> lock(_stream->mutex);
        if (_stream->closed) {
            return false;
        }
        _stream->playing = true;
    }
    _stream->wake.notify_all();
    return true;
}

void AudioPlayer::pause() {
    {
        std::lock_guard<std::mutex> lock(_stream->mutex);
        _stream->playing = false;
    }
    _stream->wake.notify_all();
}

void AudioPlayer::stop() {
    pause();
}

bool AudioPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(_stream->mutex);
    return _stream->playing;
}

double AudioPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(_stream->mutex);
    const std::int64_t frame = _stream->seekPending ? _stream->seekFrame : _stream->positionFrame;
    return static_cast<double>(frame) / _stream->rate;
}

void AudioPlayer::setCurrentTime(double seconds) {
    if (!std::isfinite(seconds)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_stream->mutex);
        const double frames = std::max(0.0, seconds) * _stream->rate;
        const double last = static_cast<double>(std::max<std::int64_t>(_stream->lengthFrames, 0));
        _stream->seekFrame = static_cast<std::int64_t>(std::min(frames, last));
        _stream->seekPending = true;
        _stream->positionFrame = _stream->seekFrame;
    }
    _stream->wake.notify_all();
}

double AudioPlayer::duration() const {
    return static_cast<double>(_stream->lengthFrames) / _stream->rate;
}

float AudioPlayer::volume() const {
    std::lock_guard<std::mutex> lock(_stream->mutex);
    return _stream->volume;
}

void AudioPlayer::setVolume(float volume) {
    if (!std::isfinite(volume)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_stream->mutex);
        _stream->volume = std::min(1.0f, std::max(0.0f, volume));
        _stream->volumeChanged = true;
    }
    _stream->wake.notify_all();
}

int AudioPlayer::numberOfLoops() const {
    std::lock_guard<std::mutex> lock(_stream->mutex);
    return _stream->numberOfLoops;
}

void AudioPlayer::setNumberOfLoops(int loops) {
    std::lock_guard<std::mutex> lock(_stream->mutex);
    _stream->numberOfLoops = loops < 0 ? -1 : loops;
}

void AudioPlayer::setDelegate(AudioPlayerDelegate* delegate) {
    std::lock_guard<std::mutex> lock(_stream->mutex);
    _stream->delegate = delegate;
}

AudioPlayerDelegate* AudioPlayer::delegate() const {
    std::lock_guard<std::mutex> lock(_stream->mutex);
    return _stream->delegate;
}

}  // namespace host
