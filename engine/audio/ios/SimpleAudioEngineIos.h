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
/// file on its first play.
class SimpleAudioEngine : public engine::Ref {
public:
    /// The instance, made on first use (under a lock on the class); null while none can be made,
    /// as the audio manager cannot once exit has begun stopping the sound output.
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
    SimpleAudioEngine() = default;
    bool init();

    bool mute_ = false;
    bool enabled_ = true;
};

}  // namespace ios
}  // namespace audio
