#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/ios/CDAudioInterruptProtocol.h"
#include "engine/audio/ios/CDLongAudioSource.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "host/audio/AudioSession.h"

namespace audio {

class CDSoundEngine;

/// Audio manager modes: which session category is asked for and whether music may play.
inline constexpr int kAMM_FxOnly = 0;
inline constexpr int kAMM_FxPlusMusic = 1;
inline constexpr int kAMM_FxPlusMusicIfNoOtherAudio = 2;
inline constexpr int kAMM_MediaPlayback = 3;
inline constexpr int kAMM_PlayAndRecord = 4;

/// States of the shared manager.
inline constexpr int kAMStateUninitialised = 0;
inline constexpr int kAMStateInitialising = 1;
inline constexpr int kAMStateInitialised = 2;

/// What happens to the channels when the application resigns being active.
inline constexpr int kAMRBDoNothing = 0;
inline constexpr int kAMRBStopPlay = 1;
inline constexpr int kAMRBStop = 2;

/// Long-audio channels.
inline constexpr int kASC_Left = 0;
inline constexpr int kASC_Right = 1;

/// The process's owner of sound: picks the audio session's category from a mode, owns the
/// sound-effect engine and two long-audio channels (channel 0 plays the background music), and
/// keeps OpenAL working across audio-session interruptions. A manager made during an
/// interruption takes it over, as the session tells its new delegate that the interruption begins:
/// it is interrupted until the interruption ends.
///
/// Threads: the manager, its players, its sound engine, its completion selector and listener,
/// and all their reference counts are the main thread's: its instance calls are made there, and
/// it hears of interruptions, of its music's end and of kCDN_BadAlContext there. The class calls
/// may come from any thread, until exit begins stopping the sound output (see sharedManager). A
/// manager may be made on any thread (its parts go in no autorelease pool), and is the main
/// thread's from then on. It goes on the main thread only, whichever thread ends it, so no
/// main-thread call is ever inside a manager that goes and no reference count of it is touched
/// from two threads: ended on another thread, it falls silent at once but stays whole for the
/// main thread until the main thread lets it go (see end). A manager from alloc is released on
/// the main thread too. From the moment exit begins stopping the sound output, every call of a
/// manager, of its sound engine and sound sources, and of its music's players does nothing and
/// reaches no OpenAL, on any thread: the engine answers as one without a device does (see
/// CDSoundEngine), and the players are silent for good (see host::AudioPlayer).
class CDAudioManager : public engine::Ref,
                       public CDAudioInterruptProtocol,
                       public CDLongAudioSourceDelegate,
                       public host::AudioSessionDelegate {
public:
    /// The manager, made on first use (in the configured mode, else mode 2), after which
    /// "kCDN_AudioManagerInitialised" is posted on the making thread. Any thread may ask; the
    /// manager is whole before the session delivers to it. The class lock is let go before the
    /// notice is posted. On the main thread it first lets go of the managers other threads ended.
    /// Once exit has begun stopping the sound output there is none to be had: null comes back
    /// (told once, in one log line), whether a manager was made before or not, as a manager would
    /// open the output again while OpenAL is taken down; a manager being made then is whole before
    /// the output stops.
    static CDAudioManager* sharedManager();
    /// The shared manager, or null when there is none; makes none and lets none go, so that the
    /// manager's own parts may ask from inside any of its calls.
    static CDAudioManager* sharedManagerIfMade();
    static int sharedManagerState();
    /// The mode the shared manager will be made in.
    static void configure(int mode);
    /// Makes the shared manager on a background thread (only before it exists). The process may
    /// exit while it is made, on any thread: exit's stop of the sound output waits for the making
    /// before anything it uses is taken down, and from the moment that stop begins this makes
    /// nothing and leaves the state as it is.
    static void initAsynchronously(int mode);
    /// Ends the shared manager. At once the next sharedManager makes a new one and the session
    /// delivers to this one no more; end returns once its sound engine has run every load asked
    /// for (called by an observer of "kCDN_AsynchLoadComplete", on the engine's loader thread, it
    /// runs the loads still waiting there first), with the class lock let go meanwhile. An end
    /// that finds the manager already taken out of use by an end on another thread still under
    /// way returns only once the loads that end waits for have run too. So an observer of a
    /// load's end must not wait for the main thread (by posting to the main run loop and waiting
    /// for the answer, say): the main thread may be in end, or in exit, waiting for it.
    /// On any thread, end stops every sound of the manager and lets go of its output (the sound
    /// engine's context and loader thread, the music's players and their threads) before it
    /// returns, so that no thread of the manager runs once it has returned (but the caller's, when
    /// an observer of a load's end calls it on the loader thread: that thread ends once the
    /// observer returns). Called on the main thread, end lets the manager go before it returns,
    /// and with it the managers other threads ended. Called on another thread, it hands the rest
    /// over to the main thread, which may be inside it and finds it whole and silent: it goes at
    /// the main thread's next end or sharedManager, at the main run loop's next turn, or at exit,
    /// whichever comes first (at exit once every load has run; an exit on another thread leaves
    /// it to the process's end).
    static void end();
    /// A new manager (retained by the caller). Making one while the shared manager exists is a
    /// programming error, reported as such.
    static CDAudioManager* alloc(int mode);

    ~CDAudioManager() override;

    void setMode(int mode);
    bool audioSessionSetCategory(host::AudioSessionCategory category);
    bool audioSessionSetActive(bool active);

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_; }

    CDSoundEngine* soundEngine() const { return soundEngine_.get(); }
    CDLongAudioSource* backgroundMusic() const { return backgroundMusic_; }
    CDLongAudioSource* audioSourceForChannel(int channel) const;
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    /// True when the audio route is missing or empty.
    bool isDeviceMuted() const;
    void setBackgroundMusicCompletionListener(engine::Ref* listener,
                                              std::function<void(engine::Ref*)> selector);

    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();

    int mode() const { return _mode; }
    host::AudioSessionCategory audioSessionCategory() const { return _audioSessionCategory; }
    bool interrupted() const { return _interrupted; }
    bool audioSessionActive() const { return _audioSessionActive; }

    // Long-audio source delegate.
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;
    // Audio session delegate.
    void beginInterruption() override;
    void endInterruption() override;

private:
    CDAudioManager() = default;
    bool init(int mode);
    /// On any thread, for a manager out of use: every sound stops and the sound engine (its loader
    /// thread with it) and the channels let go of their output, while the manager stays whole for
    /// the main thread.
    void closeOutput();

    engine::RefPtr<CDSoundEngine> soundEngine_;
    std::vector<engine::RefPtr<CDLongAudioSource>> audioSourceChannels;
    /// Channel 0, held through the channels.
    CDLongAudioSource* backgroundMusic_ = nullptr;
    int _mode = kAMM_FxPlusMusicIfNoOtherAudio;
    host::AudioSessionCategory _audioSessionCategory = host::AudioSessionCategory::SoloAmbient;
    bool willPlayBackgroundMusic_ = false;
    bool _mute = false;
    bool enabled_ = true;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _isObservingAppEvents = false;
    int _resignBehavior = kAMRBDoNothing;
    engine::RefPtr<engine::Ref> backgroundMusicCompletionListener;
    std::function<void(engine::Ref*)> backgroundMusicCompletionSelector;
};

}  // namespace audio
