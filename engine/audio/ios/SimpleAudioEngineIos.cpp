#include "engine/audio/ios/SimpleAudioEngineIos.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

#include "engine/audio/ios/CDAudioManager.h"
#include "engine/audio/ios/CDBufferManager.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/core/RefPtr.h"
#include "host/app/AssertionHandler.h"

namespace audio {
namespace ios {

namespace {

/// What the class keeps for the process. Never destroyed: another thread may exit the process (a
/// load's observer, a fatal-error handler) while the main thread plays through it, and exit would
/// take it down on that thread, letting go of the main thread's buffers there.
struct ClassState {
    std::recursive_mutex lock;
    /// The effects' buffers and the sound engine they are loaded into, which is held with them:
    /// so another engine, made at the same place once this one has gone, is never taken for it.
    /// The main thread's.
    engine::RefPtr<CDSoundEngine> buffersEngine;
    engine::RefPtr<CDBufferManager> bufferManager;
};

ClassState& classState() {
    static auto* state = new ClassState();
    return *state;
}

std::recursive_mutex& classLock() {
    return classState().lock;
}

/// Set under the class lock, read without it once made.
std::atomic<SimpleAudioEngine*> gSharedEngine{nullptr};

}  // namespace

/// What a call plays through: the shared audio manager as it is now, its sound engine, and the
/// buffers loaded into that engine. False when there is no manager to be had.
struct SimpleAudioEngine::Parts {
    CDAudioManager* manager = nullptr;
    CDSoundEngine* soundEngine = nullptr;
    CDBufferManager* buffers = nullptr;

    explicit operator bool() const { return buffers != nullptr; }
};

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    // The audio manager is asked for, and made and announced, with no lock of this class held: an
    // observer of its notice may wait for a call on another thread that is asking for this
    // engine. With no manager to be had there is no engine either.
    if (!CDAudioManager::sharedManager()) {
        return nullptr;
    }
    if (SimpleAudioEngine* engine = gSharedEngine.load()) {
        return engine;
    }
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (!gSharedEngine.load()) {
        gSharedEngine.store(alloc());
    }
    return gSharedEngine.load();
}

SimpleAudioEngine* SimpleAudioEngine::alloc() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (gSharedEngine.load()) {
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
    engine::RefPtr<CDSoundEngine> buffersEngine;
    engine::RefPtr<CDBufferManager> buffers;
    SimpleAudioEngine* instance;
    {
        std::lock_guard<std::recursive_mutex> lock(classLock());
        buffersEngine = std::move(classState().buffersEngine);
        buffers = std::move(classState().bufferManager);
        instance = gSharedEngine.exchange(nullptr);
    }
    // Let go with the class lock released: the sound engine waits for its loads to end, and an
    // observer of their end may ask for this engine.
    CDAudioManager::end();
    buffers = nullptr;
    buffersEngine = nullptr;
    if (instance) {
        instance->release();
    }
}

bool SimpleAudioEngine::init() {
    // A second instance (a programming error, already reported) shares the first one's buffers
    // instead of forgetting which effects are loaded.
    return static_cast<bool>(parts());
}

SimpleAudioEngine::Parts SimpleAudioEngine::parts() const {
    Parts parts;
    parts.manager = CDAudioManager::sharedManager();
    if (!parts.manager) {
        return parts;
    }
    parts.soundEngine = parts.manager->soundEngine();
    ClassState& state = classState();
    if (state.buffersEngine.get() != parts.soundEngine) {
        // The manager was ended (on any thread) and another made: the buffers follow it, and the
        // effects load again into its engine as they are asked for. The switches this instance
        // set apply to it too.
        engine::RefPtr<CDBufferManager> buffers(CDBufferManager::create(parts.soundEngine));
        if (!buffers) {
            return Parts();
        }
        state.buffersEngine = parts.soundEngine;
        state.bufferManager = std::move(buffers);
        if (mute_) {
            parts.manager->setMute(true);
        }
        if (!enabled_) {
            parts.manager->setEnabled(false);
        }
    }
    parts.buffers = state.bufferManager.get();
    return parts;
}

SimpleAudioEngine::~SimpleAudioEngine() {
    // Only the last instance takes the process-wide references with it.
    const SimpleAudioEngine* shared = gSharedEngine.load();
    if (shared && shared != this) {
        return;
    }
    classState().bufferManager = nullptr;
    classState().buffersEngine = nullptr;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    if (const Parts in = parts()) {
        in.manager->preloadBackgroundMusic(filePath);
    }
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    if (const Parts in = parts()) {
        in.manager->playBackgroundMusic(filePath, loop);
    }
}

void SimpleAudioEngine::stopBackgroundMusic() {
    if (const Parts in = parts()) {
        in.manager->stopBackgroundMusic();
    }
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (const Parts in = parts()) {
        in.manager->pauseBackgroundMusic();
    }
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (const Parts in = parts()) {
        in.manager->resumeBackgroundMusic();
    }
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (const Parts in = parts()) {
        in.manager->rewindBackgroundMusic();
    }
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    const Parts in = parts();
    return in && in.manager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() const {
    const Parts in = parts();
    return in && in.manager->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume() const {
    const Parts in = parts();
    return in ? in.manager->backgroundMusic()->volume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (const Parts in = parts()) {
        in.manager->backgroundMusic()->setVolume(volume);
    }
}

float SimpleAudioEngine::effectsVolume() const {
    const Parts in = parts();
    return in ? in.soundEngine->masterGain() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (const Parts in = parts()) {
        in.soundEngine->setMasterGain(volume);
    }
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch,
                                           float pan, float gain) {
    const Parts in = parts();
    const int soundId = in ? in.buffers->bufferForFile(filePath, true) : -1;
    if (soundId == -1) {
        return CD_MUTE;
    }
    return in.soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    if (const Parts in = parts()) {
        in.soundEngine->stopSound(soundId);
    }
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    if (const Parts in = parts()) {
        in.soundEngine->pauseSound(soundId);
    }
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    if (const Parts in = parts()) {
        in.soundEngine->resumeSound(soundId);
    }
}

void SimpleAudioEngine::pauseAllEffects() {
    if (const Parts in = parts()) {
        in.soundEngine->pauseAllSounds();
    }
}

void SimpleAudioEngine::resumeAllEffects() {
    if (const Parts in = parts()) {
        in.soundEngine->resumeAllSounds();
    }
}

void SimpleAudioEngine::stopAllEffects() {
    if (const Parts in = parts()) {
        in.soundEngine->stopAllSounds();
    }
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    if (const Parts in = parts()) {
        in.buffers->bufferForFile(filePath, true);
    }
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    if (const Parts in = parts()) {
        in.buffers->releaseBufferForFile(filePath);
    }
}

void SimpleAudioEngine::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    mute_ = mute;
    if (const Parts in = parts()) {
        in.manager->setMute(mute);
    }
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (const Parts in = parts()) {
        in.manager->setEnabled(enabled);
    }
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    const Parts in = parts();
    const int soundId = in ? in.buffers->bufferForFile(filePath, true) : -1;
    if (soundId == -1) {
        return nullptr;
    }
    return in.soundEngine->soundSourceForSound(soundId, 0);
}

}  // namespace ios
}  // namespace audio
