#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace audio {

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

namespace ios {

/// The platform side of the simple audio engine: one instance for the process, driving the
/// audio manager (music), its sound engine (effects) and a buffer manager that loads each effect
/// file on its first play into that engine.
///
/// Every call plays through the shared audio manager as it is at the call: after any end of the
/// manager (CDAudioManager::end, on any thread) the next call uses the next manager, with buffers
/// of its own engine into which the effects load again as they are asked for; while there is no
/// manager to be had (once exit has begun stopping the sound output) a call does nothing and
/// answers false, 0 or CD_MUTE. Its instance calls, end and reference counts are the main
/// thread's, as the manager's are.
class SimpleAudioEngine : public engine::Ref {
public:
    /// The instance, made on first use (under a lock on the class); null while there is no audio
    /// manager to be had, as once exit has begun stopping the sound output.
    static SimpleAudioEngine* sharedEngine();
    /// A new instance (retained by the caller); making one while the instance exists is a
    /// programming error, reported as such.
    static SimpleAudioEngine* alloc();
    /// Lets the instance, the audio manager and the buffer manager go.
    static void end();

    ~SimpleAudioEngine() override;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    unsigned int playEffect(const std::string& filePath, bool loop);
    /// The playing source's name, or CD_MUTE when the file cannot be loaded, or the sound
    /// engine's refusal.
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                            float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() const { return mute_; }
    void setMute(bool mute);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    CDSoundSource* soundSourceForFile(const std::string& filePath);

private:
    struct Parts;

    SimpleAudioEngine() = default;
    bool init();
    /// The parts this call plays through, following the shared manager.
    Parts parts() const;

    bool mute_ = false;
    bool enabled_ = true;
};

}  // namespace ios
}  // namespace audio
