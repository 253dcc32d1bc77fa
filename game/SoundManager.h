#pragma once

/// The game's only way to sound: the audio facade behind the player's two switches, "musicON"
/// and "effectON" in the user defaults, read afresh on every call. Starting music or effects
/// follows the switches; pausing and stopping never do, so a switch that is off cannot leave
/// music playing.
class SoundManager {
public:
    /// The one instance, made on first use.
    static SoundManager* getInstance();

    void playMusic(const char* fileName, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    bool isMusicPlaying();
    /// The facade's sound id; all bits set, without asking the facade, while effects are off.
    unsigned int playEffect(const char* fileName, bool loop, float pitch, float pan, float gain);
    /// Stores the volume as "musicVolume", then hands it to the facade.
    void setMusicVolume(float volume);
    /// Stores the volume as "effectsVolume", then hands it to the facade.
    void setEffectsVolume(float volume);

private:
    SoundManager() = default;
};
