/*
 * Forwards sound requests to the audio engine's singleton, checking the user-default switches only
 * on the calls that start sound (playMusic, resumeMusic, playEffect). Stop, pause and the playing
 * query go straight to the engine whatever the switches say. The volume setters write the setting
 * to storage before the engine hears it.
 */
#include "game/SoundManager.h"

#include "engine/audio/ios/SimpleAudioEngine.h"
#include "engine/io/UserDefault.h"

namespace {

// Looked up again on each call, so a flip of the switch takes effect on the next request; a key
// never written reads as false, so sound stays off until a switch is first set.
bool switchOn(const char* key) {
    return engine::UserDefault::getInstance()->getBoolForKey(key, false);
}

audio::SimpleAudioEngine* facade() {
    return audio::SimpleAudioEngine::getInstance();
}

}  // namespace

SoundManager* SoundManager::getInstance() {
    static SoundManager instance;
    return &instance;
}

void SoundManager::playMusic(const char* fileName, bool loop) {
    if (switchOn("musicON")) {
        facade()->playBackgroundMusic(fileName, loop);
    }
}

void SoundManager::stopMusic() {
    facade()->stopBackgroundMusic(false);
}

void SoundManager::pauseMusic() {
    facade()->pauseBackgroundMusic();
}

void SoundManager::resumeMusic() {
    if (switchOn("musicON")) {
        facade()->resumeBackgroundMusic();
    }
}

bool SoundManager::isMusicPlaying() {
    return facade()->isBackgroundMusicPlaying();
}

unsigned int SoundManager::playEffect(const char* fileName, bool loop, float pitch, float pan,
                                      float gain) {
    if (!switchOn("effectON")) {
        return 0xFFFFFFFFu;
    }
    return facade()->playEffect(fileName, loop, pitch, pan, gain);
}

void SoundManager::setMusicVolume(float volume) {
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    defaults->setFloatForKey("musicVolume", volume);
    // Flushed right after the set, before the engine call, so the stored volume is written out
    // even when nothing else flushes the defaults later.
    defaults->flush();
    facade()->setBackgroundMusicVolume(volume);
}

void SoundManager::setEffectsVolume(float volume) {
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    defaults->setFloatForKey("effectsVolume", volume);
    defaults->flush();
    facade()->setEffectsVolume(volume);
}
