#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace host {

class AudioPlayer;

/// How the program's sound mixes with other programs' sound.
enum class AudioSessionCategory { Ambient, SoloAmbient, Playback, PlayAndRecord };

/// Hears of interruptions (a call, an alarm) of the program's sound. Called on the main thread.
class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() {}
    virtual void endInterruption() {}
};

/// The program's audio session: its category, whether it is active, interruptions and what the
/// machine reports about other sound. Linux has no such session, so this one answers like a
/// quiet phone (no other audio, a speaker route, every request granted) and lets a test play the
/// platform's part: other audio, refused activations and interruptions.
class AudioSession {
public:
    static AudioSession& sharedInstance();

    bool setCategory(AudioSessionCategory category);
    AudioSessionCategory category() const;
    /// True on success; the session's state changes only then.
    bool setActive(bool active);
    bool isActive() const;
    /// Not retained; null for none.
    void setDelegate(AudioSessionDelegate* delegate);
    AudioSessionDelegate* delegate() const;

    bool isOtherAudioPlaying() const;
    /// The current output route's name; empty when there is none.
    std::string audioRoute() const;

    // The platform's part, for tests and tools.
    void setOtherAudioPlaying(bool playing);
    void setAudioRoute(const std::string& route);
    /// The next count activations (setActive(true)) fail; -1 makes all of them fail.
    void failActivations(int count);
    /// Activations asked for since the last reset, granted or not.
    int activationRequests() const;
    /// An interruption begins: every playing player pauses and its delegate hears of it, then the
    /// session's delegate. Any thread may deliver an interruption (the platform does so on a
    /// thread of its own). Players and delegates belong to the main thread, which may delete
    /// them at any time, so one delivered on another thread is handed to the main run loop and
    /// takes effect at its next refresh; on the main thread it takes effect before this returns.
    void beginInterruption();
    /// The interruption ends: the session's delegate hears of it, then the delegates of the
    /// players it paused (which stay paused until told to play). Delivered as beginInterruption.
    void endInterruption();
    /// Back to the quiet defaults (no other audio, a speaker route, inactive).
    void reset();

private:
    friend class AudioPlayer;
    AudioSession() = default;
    void addPlayer(AudioPlayer* player);
    void removePlayer(AudioPlayer* player);
    void deliverBeginInterruption();
    void deliverEndInterruption();

    mutable std::mutex _mutex;
    AudioSessionCategory _category = AudioSessionCategory::SoloAmbient;
    bool _active = false;
    AudioSessionDelegate* _delegate = nullptr;
    bool _otherAudioPlaying = false;
    std::string _route = "Speaker";
    int _failingActivations = 0;
    int _activationRequests = 0;
    std::vector<AudioPlayer*> _players;
    std::vector<AudioPlayer*> _interruptedPlayers;
};

}  // namespace host
