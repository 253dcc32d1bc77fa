#include "engine/audio/ios/SimpleAudioEngine.h"

#include <new>
#include <string>

#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/SimpleAudioEngineIos.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"

namespace audio {

namespace {

SimpleAudioEngine* gInstance = nullptr;

ios::SimpleAudioEngine* platform() {
    return ios::SimpleAudioEngine::sharedEngine();
}

/// The full path of a name through the search paths, or empty. Below this point an empty path
/// names nothing, so the line for a name that is not found is written here.
std::string fullPath(const char* filePath) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::string path = filePath && files ? files->resolveFullPath(filePath) : std::string();
    if (path.empty()) {
        engine::logMessage("SimpleAudioEngine: no sound file \"%s\" among the resources",
                           filePath ? filePath : "");
    }
    return path;
}

float clampVolume(float volume) {
    if (volume < 0.0f) {
        return 0.0f;
    }
    if (volume >= 1.0f) {
        return 1.0f;
    }
    // Not a number passes neither test above; it counts as silence.
    return volume == volume ? volume : 0.0f;
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!gInstance) {
        gInstance = new (std::nothrow) SimpleAudioEngine();
    }
    return gInstance;
}

SimpleAudioEngine::~SimpleAudioEngine() {}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    platform()->preloadBackgroundMusic(fullPath(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    platform()->playBackgroundMusic(fullPath(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData) {
    platform()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    platform()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    platform()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    platform()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return platform()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return platform()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume() {
    return platform()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    platform()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() {
    return platform()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    platform()->setEffectsVolume(clampVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan,
                                           float gain) {
    const std::string path = fullPath(filePath);
    // Refused as the buffers refuse a sound they cannot load.
    return path.empty() ? CD_MUTE : platform()->playEffect(path, loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    platform()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    platform()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    platform()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects() {
    platform()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    platform()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects() {
    platform()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    const std::string path = fullPath(filePath);
    if (!path.empty()) {
        platform()->preloadEffect(path);
    }
}

void SimpleAudioEngine::unloadEffect(const char* filePath) {
    const std::string path = fullPath(filePath);
    if (!path.empty()) {
        platform()->unloadEffect(path);
    }
}

}  // namespace audio
