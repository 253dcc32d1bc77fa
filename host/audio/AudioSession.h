#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class AudioPlayer;
class AudioPlayerDelegate;

/// How the program's sound mixes with other programs' sound.
enum class AudioSessionCategory { Ambient, SoloAmbient, Playback, PlayAndRecord };

/// Hears of interruptions (a call, an alarm) of the program's sound. Called on the main thread,
/// with no lock of the session held.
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
///
/// Threads: every call may come from any thread. Players and the delegate hear of interruptions
/// on the main thread only, and the session calls them with its lock let go. Each call reaches
/// only what is there when it is made: right before each call the session reads, under its lock,
/// the player (still the session's), the player's delegate or the session's delegate afresh, and
/// as only the main thread deletes players and delegates, what it read is there for the call. So a
/// delegate's call may end, replace or delete what the session calls next (the session's delegate,
/// as ending the audio manager does; other players; their delegates) and the session calls the
/// new one or none. A delegate replaced on another thread may still hear of a call that the main
/// thread had read it for: whoever replaces it there lets it go on the main thread (as the audio
/// manager does). The session is never destroyed, so that threads still running while the
/// process exits may use it.
class AudioSession {
public:
    static AudioSession& sharedInstance();

    bool setCategory(AudioSessionCategory category);
    AudioSessionCategory category() const;
    /// True on success; the session's state changes only then.
    bool setActive(bool active);
    bool isActive() const;
    /// Not retained; null for none. Calls to the session's delegate that the main thread makes
    /// after the call reach the new delegate, those of a delivery under way among them. A delegate
    /// set while an interruption is under way (its begin being delivered or delivered, its end not
    /// yet) takes it over: it hears once that the interruption begins, as the delegate it replaces
    /// did, delivered as the interruptions are (on the main thread, in turn with those asked for
    /// before), unless it has heard so by then (set by a player's delegate as the begin is
    /// delivered, it hears so in that delivery) or the interruption has ended.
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
    /// An interruption begins: every playing player pauses and the delegates of those still there
    /// hear of it, then the session's delegate there by then. Any thread may ask for an
    /// interruption to begin or end (the platform does so on a thread of its own). Players and
    /// delegates belong to the main thread, which may delete them at any time, so they hear of
    /// interruptions there, one at a time and in the order asked for, whatever threads asked: every
    /// request joins one queue that only the main thread delivers. A request made on the main
    /// thread delivers the queue, its own last, before it returns; one made on another thread is
    /// delivered at the main run loop's next refresh, or sooner by a main-thread request. A request
    /// a delegate makes during a delivery follows that delivery.
    void beginInterruption();
    /// The interruption ends: the session's delegate hears of it, then the delegates of the
    /// players it paused that are still there (which stay paused until told to play). Asked for and
    /// delivered as beginInterruption, in one queue with it.
    void endInterruption();
    /// Back to the quiet defaults (no other audio, a speaker route, inactive); interruptions asked
    /// for and not yet delivered are dropped.
    void reset();

private:
    friend class AudioPlayer;
    AudioSession() = default;
    void addPlayer(AudioPlayer* player);
    void removePlayer(AudioPlayer* player);
    /// TakenOver: the delegate set during an interruption hears that it begins.
    enum class Interruption { Begins, Ends, TakenOver };
    void askFor(Interruption interruption);
    /// On the main thread: delivers the interruptions asked for, oldest first, until none waits.
    void deliverAskedInterruptions();
    void deliverBeginInterruption();
    void deliverEndInterruption();
    /// Tells the delegates of the players to tell, one at a time, until none is left.
    void tellPlayers(void (AudioPlayerDelegate::*call)(AudioPlayer*));
    /// During an interruption, the delegate that has not heard that it begins hears so.
    void tellDelegateTheInterruptionBegins();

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
    /// The players the delivery under way has still to tell; a player that goes leaves it.
    std::deque<AudioPlayer*> _playersToTell;
    /// An interruption's begin is being delivered or delivered, and its end not yet.
    bool _interrupted = false;
    /// The delegate has heard that the interruption under way begins; cleared by setDelegate.
    bool _delegateTold = false;
    /// Interruptions asked for and not yet delivered, in the order asked for.
    std::deque<Interruption> _askedInterruptions;
    /// The main thread's: true while it delivers interruptions.
    bool _delivering = false;
};

}  // namespace host
