#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class AudioPlayer;

/// Hears what a player does on its own. Called on the main thread (the finish through the main
/// run loop, interruptions from the audio session).
class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    /// The last loop ended (successfully) or the file broke while streaming (not).
    virtual void audioPlayerDidFinishPlaying(AudioPlayer* player, bool successfully) {}
    virtual void audioPlayerBeginInterruption(AudioPlayer* player) {}
    virtual void audioPlayerEndInterruption(AudioPlayer* player) {}
};

/// Plays one long sound file (music): decodes it in chunks and streams them into a queued
/// OpenAL source of its own context on the shared device, on a thread of its own that uses that
/// context as its thread context, so nothing done to the process-wide current context (an
/// interruption clears it) touches the music. Control calls return at once; the streaming
/// thread applies them within a few milliseconds. Control calls and close may come from any
/// thread. Exit's stop of the shared output ends every player's streaming thread before the device
/// closes, whenever the player was made (by exit-time code too): from then on the player is
/// silent for good, as a closed one, and no player can be made.
class AudioPlayer {
public:
    /// A player on the file, or null with the reason in error (a file that cannot be decoded,
    /// more than two channels, no output device).
    static std::unique_ptr<AudioPlayer> create(const std::string& path, std::string* error);
    ~AudioPlayer();

    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    /// Stops for good and lets go of the output: the streaming thread has ended and the context
    /// is gone when it returns, also when another thread closes it at the same time. The player
    /// stays usable, silent: play is refused from then on. Any thread may close it, also while
    /// another uses it; its end does it too.
    void close();

    /// Gets ready to start without delay; true.
    bool prepareToPlay();
    /// Starts or continues from the current time; true, false once closed.
    bool play();
    void pause();
    /// Stops playing; the current time is kept.
    void stop();
    bool isPlaying() const;

    /// Seconds into the file.
    double currentTime() const;
    void setCurrentTime(double seconds);
    /// The file's length in seconds as it announces it.
    double duration() const;

    /// 0 to 1 (values outside are clamped); a non-finite value is ignored.
    float volume() const;
    void setVolume(float volume);
    /// -1 loops forever; n plays the file n more times after the first.
    int numberOfLoops() const;
    void setNumberOfLoops(int loops);

    /// Not retained; null for none.
    void setDelegate(AudioPlayerDelegate* delegate);
    AudioPlayerDelegate* delegate() const;

    const std::string& path() const { return _path; }

    /// Test support: returns once the streaming thread of every player has made a whole turn
    /// begun after the call, so each has applied what it was told and topped up its queue. A
    /// caller that mixes the output itself (AudioDevice::render) calls it before each slice, so
    /// the music keeps step with the mixed time however late the threads are scheduled. False
    /// when a thread does not turn within a generous guard time.
    static bool waitForStreamTurns();

    /// The player's streaming state (host-internal).
    struct Stream;

private:
    AudioPlayer() = default;

    std::string _path;
    std::shared_ptr<Stream> _stream;
};

}  // namespace host
