#pragma once

namespace audio {

/// The game's one way to sound: background music (one long track at a time) and sound effects.
/// File names are resolved through the file utilities; every call goes to the platform's simple
/// audio engine, which follows the audio manager across its ends. One instance, made on first use,
/// lives until the process ends. While there is no platform engine to be had (from the moment
/// exit begins stopping the sound output, however long the game's engine has played), a call
/// does nothing and answers false, 0 or, from playEffect, 0xFEEDBAB, with one log line.
class SimpleAudioEngine {
public:
    static SimpleAudioEngine* getInstance();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    /// releaseData has no effect.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    /// Clamped to 0..1.
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    /// Clamped to 0..1.
    virtual void setEffectsVolume(float volume);
    /// The sound id (the playing source), or 0xFEEDBAB when nothing may play or the file cannot
    /// be loaded, or 0xFEEDFAC when no source could be used.
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    virtual ~SimpleAudioEngine();

protected:
    SimpleAudioEngine() = default;
};

}  // namespace audio
