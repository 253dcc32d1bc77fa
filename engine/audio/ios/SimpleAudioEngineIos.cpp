#include "engine/audio/ios/SimpleAudioEngineIos.h"

#include <mutex>
#include <new>

#include "engine/audio/ios/CDAudioManager.h"
#include "engine/audio/ios/CDBufferManager.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "host/app/AssertionHandler.h"

namespace audio {
namespace ios {

namespace {

std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

SimpleAudioEngine* gSharedEngine = nullptr;
CDAudioManager* am = nullptr;
CDSoundEngine* soundEngine = nullptr;
CDBufferManager* bufferManager = nullptr;

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    {
        std::lock_guard<std::recursive_mutex> lock(classLock());
        if (gSharedEngine) {
            return gSharedEngine;
        }
    }
    // The audio manager is made, and announced, with no lock of this class held: an observer of
    // its notice may wait for a call on another thread that is asking for this engine.
    CDAudioManager::sharedManager();
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (!gSharedEngine) {
        gSharedEngine = alloc();
    }
    return gSharedEngine;
}

SimpleAudioEngine* SimpleAudioEngine::alloc() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (gSharedEngine) {
        host::handleAssertionFailure(kCDSecondSingletonMessage);
    }
    auto* engine = new (std::nothrow) SimpleAudioEngine();
    if (engine && !engine->init()) {
        delete engine;
        return nullptr;
    }
    return engine;
}

void SimpleAudioEngine::end() {
    CDBufferManager* buffers;
    SimpleAudioEngine* instance;
    {
        std::lock_guard<std::recursive_mutex> lock(classLock());
        am = nullptr;
        buffers = bufferManager;
        bufferManager = nullptr;
        instance = gSharedEngine;
        gSharedEngine = nullptr;
    }
    // Let go with the class lock released: the sound engine waits for its loads to end, and an
    // observer of their end may ask for this engine.
    CDAudioManager::end();
    if (buffers) {
        buffers->release();
    }
    if (instance) {
        instance->release();
    }
}

bool SimpleAudioEngine::init() {
    am = CDAudioManager::sharedManager();
    if (!am) {
        return false;
    }
    soundEngine = am->soundEngine();
    // A second instance (a programming error, already reported) shares the first one's buffers
    // instead of forgetting which effects are loaded.
    if (!bufferManager) {
        bufferManager = CDBufferManager::create(soundEngine);
        if (!bufferManager) {
            return false;
        }
        bufferManager->retain();
    }
    return true;
}

SimpleAudioEngine::~SimpleAudioEngine() {
    // Only the last instance takes the process-wide references with it.
    if (gSharedEngine && gSharedEngine != this) {
        return;
    }
    am = nullptr;
    soundEngine = nullptr;
    if (bufferManager) {
        bufferManager->release();
        bufferManager = nullptr;
    }
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    am->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    am->playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    am->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    am->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    am->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    am->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    am->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    return am->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() const {
    return am->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume() const {
    return am->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    am->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume() const {
    return soundEngine->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    soundEngine->setMasterGain(volume);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch,
                                           float pan, float gain) {
    const int soundId = bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) {
        return CD_MUTE;
    }
    return soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects() {
    soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects() {
    soundEngine->stopAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    bufferManager->releaseBufferForFile(filePath);
}

void SimpleAudioEngine::setMute(bool mute) {
    if (mute != mute_) {
        mute_ = mute;
        am->setMute(mute);
    }
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        am->setEnabled(enabled);
    }
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    const int soundId = bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) {
        return nullptr;
    }
    return soundEngine->soundSourceForSound(soundId, 0);
}

}  // namespace ios
}  // namespace audio
