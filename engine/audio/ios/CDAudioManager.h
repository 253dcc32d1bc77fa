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
/// keeps OpenAL working across audio-session interruptions.
class CDAudioManager : public engine::Ref,
                       public CDAudioInterruptProtocol,
                       public CDLongAudioSourceDelegate,
                       public host::AudioSessionDelegate {
public:
    /// The manager, made on first use (in the configured mode, else mode 2), after which
    /// "kCDN_AudioManagerInitialised" is posted on the making thread. Any thread may ask; the
    /// class lock is let go before the notice is posted.
    static CDAudioManager* sharedManager();
    static int sharedManagerState();
    /// The mode the shared manager will be made in.
    static void configure(int mode);
    /// Makes the shared manager on a background thread (only before it exists). The process may
    /// exit while it is made: exit waits for the making before it takes anything down.
    static void initAsynchronously(int mode);
    /// Releases the shared manager, with the class lock let go: its sound engine runs the loads
    /// asked for before it goes. Any thread may end the manager, an observer of
    /// "kCDN_AsynchLoadComplete" on the engine's loader thread included; the manager then goes
    /// on that thread.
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
