/*
 * Drives one streaming host player for music. The volume, loop count, mute and enable settings
 * live on the source, so each newly loaded player gets them. The paused and stopped flags decide
 * what resume and rewind do. Both load and closeOutput take _playerLock around the player pointer,
 * because closeOutput may run on another thread. The host player reports finishes and
 * interruptions through the delegate methods, which either forward to this source's own delegate
 * or play again.
 */
#include "engine/audio/ios/CDLongAudioSource.h"

#include <new>

#include "engine/audio/ios/CDAudioManager.h"
#include "engine/audio/ios/CDUtilities.h"
#include "engine/core/Log.h"

namespace audio {

CDLongAudioSource* CDLongAudioSource::create() {
    return engine::autoreleasedOrNull(createOwned().detach(), true);
}

engine::RefPtr<CDLongAudioSource> CDLongAudioSource::createOwned() {
    return engine::RefPtr<CDLongAudioSource>::adopt(new (std::nothrow) CDLongAudioSource());
}

CDLongAudioSource::~CDLongAudioSource() {
    audioSourcePlayer_.reset();
}

void CDLongAudioSource::load(const std::string& filePath) {
    // Reloading the current file only restarts it. Rewind plays it again when mayPlay allows;
    // otherwise it stays paused at the start.
    if (state_ == 1 && filePath == audioSourceFilePath_) {
        pause();
        rewind();
    } else {
        std::shared_ptr<host::AudioPlayer> old;
        {
            std::lock_guard<std::mutex> lock(_playerLock);
            old = std::move(audioSourcePlayer_);
        }
        // Let go of with the lock let go: its streaming thread is joined.
        old.reset();
        audioSourceFilePath_ = filePath;
        // An empty path (a name the facade did not find, which it has said) leaves the source
        // without a track.
        if (!filePath.empty()) {
            std::string error;
            {
                std::lock_guard<std::mutex> lock(_playerLock);
                if (_outputClosed) {
                    error = "its output is closed";
                } else {
                    // Checking and creating under one lock means closeOutput either runs first, so
                    // this load sees _outputClosed, or runs after and closes the new player.
                    audioSourcePlayer_ = host::AudioPlayer::create(
                        CDUtilities::fullPathFromRelativePath(filePath), &error);
                }
            }
            if (audioSourcePlayer_) {
                audioSourcePlayer_->prepareToPlay();
                audioSourcePlayer_->setDelegate(this);
                if (delegate_) {
                    delegate_->cdAudioSourceFileDidChange(this);
                }
            } else {
                engine::logMessage("CDLongAudioSource: cannot play \"%s\": %s", filePath.c_str(),
                                   error.c_str());
            }
        }
    }
    // Settings made before a player existed, or while there was none, are applied here to
    // whichever player the branch above left.
    if (audioSourcePlayer_) {
        // A muted source stays silent whatever it loads.
        audioSourcePlayer_->setVolume(mute_ ? 0.0f : volume_);
        audioSourcePlayer_->setNumberOfLoops(numberOfLoops_);
    }
    // Set even when no player was made. isPlaying then still answers false through its player
    // check, while setVolume and a reload of the same path treat the source as loaded.
    state_ = 1;
}

void CDLongAudioSource::closeOutput() {
    std::shared_ptr<host::AudioPlayer> player;
    {
        std::lock_guard<std::mutex> lock(_playerLock);
        _outputClosed = true;
        player = audioSourcePlayer_;
    }
    // Closed with the lock let go: its streaming thread is joined.
    if (player) {
        player->close();
    }
}

void CDLongAudioSource::play() {
    if (!enabled_) {
        return;
    }
    // Every pause and stop flag is cleared first, so an earlier stop no longer blocks a later
    // resume.
    systemPaused_ = false;
    paused_ = false;
    stopped_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->play();
    }
}

void CDLongAudioSource::stop() {
    paused_ = false;
    stopped_ = true;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->stop();
    }
}

void CDLongAudioSource::pause() {
    paused_ = true;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->pause();
    }
}

bool CDLongAudioSource::mayPlay() const {
    if (!enabled_ || mute_) {
        return false;
    }
    const CDAudioManager* manager =
        backgroundMusic_ ? CDAudioManager::sharedManagerIfMade() : nullptr;
    return !manager || manager->willPlayBackgroundMusic();
}

void CDLongAudioSource::rewind() {
    if (audioSourcePlayer_) {
        // The time goes back to zero even when playing is not allowed, so the next play starts
        // from the beginning.
        audioSourcePlayer_->setCurrentTime(0.0);
    }
    if (!mayPlay()) {
        return;
    }
    paused_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->play();
    }
    stopped_ = false;
}

void CDLongAudioSource::resume() {
    // After stop, only play clears stopped_, so a stopped source stays silent here.
    if (stopped_) {
        return;
    }
    paused_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->play();
    }
}

bool CDLongAudioSource::isPlaying() const {
    return state_ == 1 && audioSourcePlayer_ && audioSourcePlayer_->isPlaying();
}

void CDLongAudioSource::setVolume(float volume) {
    // The volume is stored even while muted; setMute(false) and the next load apply it.
    volume_ = volume;
    if (state_ == 1 && !mute_ && audioSourcePlayer_) {
        audioSourcePlayer_->setVolume(volume);
    }
}

void CDLongAudioSource::setNumberOfLoops(int numberOfLoops) {
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setNumberOfLoops(numberOfLoops);
    }
    numberOfLoops_ = numberOfLoops;
}

void CDLongAudioSource::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    // Unmuting restores the last stored volume. For example, 0.7 set while muted comes back as
    // 0.7.
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setVolume(mute ? 0.0f : volume_);
    }
    mute_ = mute;
}

void CDLongAudioSource::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // Disabling pauses the player and rewinds it to zero. Enabling again plays nothing until play
    // or rewind is called.
    if (!enabled) {
        pause();
        if (audioSourcePlayer_) {
            audioSourcePlayer_->setCurrentTime(0.0);
        }
    }
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(host::AudioPlayer* player, bool successfully) {
    if (delegate_) {
        delegate_->cdAudioSourceDidFinishPlaying(this);
    }
}

void CDLongAudioSource::audioPlayerBeginInterruption(host::AudioPlayer* player) {}

void CDLongAudioSource::audioPlayerEndInterruption(host::AudioPlayer* player) {
    // Unlike mayPlay, background music does not restart here when no audio manager has been made
    // yet. Other sources play again whenever they are enabled.
    if (backgroundMusic_) {
        const CDAudioManager* manager = CDAudioManager::sharedManagerIfMade();
        if (manager && manager->willPlayBackgroundMusic()) {
            play();
        }
    } else {
        play();
    }
}

}  // namespace audio
