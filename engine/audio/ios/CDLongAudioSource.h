#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/audio/ios/CDAudioInterruptProtocol.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "host/audio/AudioPlayer.h"

namespace audio {

class CDLongAudioSource;

/// Hears of a long-audio source's file changes and finishes; both are optional.
class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* audioSource) {}
};

/// Plays one long file (music) through the host's streaming player. The source, its player and
/// its reference count are the main thread's, but for closeOutput.
class CDLongAudioSource : public engine::Ref,
                          public CDAudioInterruptProtocol,
                          public host::AudioPlayerDelegate {
public:
    /// Autoreleased (so on the main thread only).
    static CDLongAudioSource* create();
    /// The same source held by the caller alone, in no autorelease pool: for an owner made on any
    /// thread. Null when it cannot be made.
    static engine::RefPtr<CDLongAudioSource> createOwned();
    ~CDLongAudioSource() override;

    /// Loads the file (full, or relative to the bundle); the file already loaded starts again
    /// from its beginning. A file that cannot be opened, or any file once the output is closed,
    /// leaves the source without a player.
    void load(const std::string& filePath);
    /// Falls silent for good: the player stops and lets go of its output (its streaming thread
    /// and context), and no later load makes one. Any thread may call it, also while the main
    /// thread uses the source, which stays whole and silent.
    void closeOutput();
    void play();
    /// Stops; the time is kept, and resume does nothing until the next play.
    void stop();
    void pause();
    /// Back to the start; plays from there only where playing is allowed.
    void rewind();
    void resume();
    bool isPlaying() const;

    float volume() const { return volume_; }
    void setVolume(float volume);
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int numberOfLoops);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    bool paused() const { return paused_; }
    bool stopped() const { return stopped_; }
    bool systemPaused() const { return systemPaused_; }
    void setSystemPaused(bool systemPaused) { systemPaused_ = systemPaused; }
    CDLongAudioSourceDelegate* delegate() const { return delegate_; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { delegate_ = delegate; }
    bool backgroundMusic() const { return backgroundMusic_; }
    void setBackgroundMusic(bool backgroundMusic) { backgroundMusic_ = backgroundMusic; }
    host::AudioPlayer* audioSourcePlayer() const { return audioSourcePlayer_.get(); }
    const std::string& audioSourceFilePath() const { return audioSourceFilePath_; }
    int state() const { return state_; }

    // Host player delegate.
    void audioPlayerDidFinishPlaying(host::AudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(host::AudioPlayer* player) override;
    void audioPlayerEndInterruption(host::AudioPlayer* player) override;

private:
    CDLongAudioSource() = default;

    /// Whether music may sound now: enabled, not muted and, for background music, allowed by
    /// the audio manager.
    bool mayPlay() const;

    /// Changed on the main thread only, under _playerLock, under which closeOutput takes its
    /// share: the player it closes outlives a load that replaces it meanwhile.
    std::shared_ptr<host::AudioPlayer> audioSourcePlayer_;
    std::mutex _playerLock;
    /// Guarded by _playerLock.
    bool _outputClosed = false;
    std::string audioSourceFilePath_;
    int state_ = 0;
    float volume_ = 1.0f;
    int numberOfLoops_ = 0;
    bool mute_ = false;
    bool enabled_ = true;
    bool paused_ = false;
    bool stopped_ = false;
    bool systemPaused_ = false;
    bool backgroundMusic_ = false;
    CDLongAudioSourceDelegate* delegate_ = nullptr;
};

}  // namespace audio
