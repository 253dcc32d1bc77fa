/*
 * Each call of the single SimpleAudioEngine goes through forward to
 * ios::SimpleAudioEngine::sharedEngine(), which is looked up on every call. File names are first
 * resolved through FileUtils; effects skip the platform call when a name resolves to nothing,
 * while background music passes the empty path on. Volumes are clamped before they are set. The
 * instance is made by the first getInstance and kept in gInstance.
 */
#include "engine/audio/ios/SimpleAudioEngine.h"

#include <new>
#include <string>
#include <utility>

#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/SimpleAudioEngineIos.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"

namespace audio {

namespace {

SimpleAudioEngine* gInstance = nullptr;

/// Hands the call to the platform engine. There is none to be had once exit has begun stopping
/// the sound output, when there is no audio manager: the call then does nothing, answers a
/// value-initialised result (false, 0) and says so in one line naming it.
template <typename Call>
auto forward(const char* name, Call call)
    -> decltype(call(std::declval<ios::SimpleAudioEngine&>())) {
    // Fetched anew on each call; nothing here keeps the platform engine between calls.
    ios::SimpleAudioEngine* engine = ios::SimpleAudioEngine::sharedEngine();
    if (!engine) {
        engine::logMessage("SimpleAudioEngine: no sound engine; %s does nothing", name);
        // call(*engine) sits only inside decltype, unevaluated, so the null is never dereferenced;
        // the result is void() for a void call, false for bool and 0.0f for float.
        return decltype(call(*engine))();
    }
    return call(*engine);
}

/// The full path of a name through the search paths, or empty. Below this point an empty path
/// names nothing, so the line for a name that is not found is written here.
std::string fullPath(const char* filePath) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // A null name or no FileUtils gives an empty path, and the log line then shows "".
    std::string path = filePath && files ? files->resolveFullPath(filePath) : std::string();
    if (path.empty()) {
        engine::logMessage("SimpleAudioEngine: no sound file \"%s\" among the resources",
                           filePath ? filePath : "");
    }
    return path;
}

float clampVolume(float volume) {
    // Example: -0.2 gives 0, 1.5 gives 1, 0.4 stays 0.4, and not-a-number gives 0.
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
    // A failed allocation leaves gInstance null, so the next call tries again and callers must
    // allow for null.
    if (!gInstance) {
        gInstance = new (std::nothrow) SimpleAudioEngine();
    }
    return gInstance;
}

SimpleAudioEngine::~SimpleAudioEngine() {}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    forward("preloadBackgroundMusic", [&](ios::SimpleAudioEngine& engine) {
        engine.preloadBackgroundMusic(fullPath(filePath));
    });
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    forward("playBackgroundMusic", [&](ios::SimpleAudioEngine& engine) {
        // An unresolved name reaches the platform engine as an empty path, after fullPath's log
        // line.
        engine.playBackgroundMusic(fullPath(filePath), loop);
    });
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData) {
    // releaseData is not passed on: the platform call takes none.
    forward("stopBackgroundMusic",
            [](ios::SimpleAudioEngine& engine) { engine.stopBackgroundMusic(); });
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    forward("pauseBackgroundMusic",
            [](ios::SimpleAudioEngine& engine) { engine.pauseBackgroundMusic(); });
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    forward("resumeBackgroundMusic",
            [](ios::SimpleAudioEngine& engine) { engine.resumeBackgroundMusic(); });
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    forward("rewindBackgroundMusic",
            [](ios::SimpleAudioEngine& engine) { engine.rewindBackgroundMusic(); });
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return forward("willPlayBackgroundMusic",
                   [](ios::SimpleAudioEngine& engine) { return engine.willPlayBackgroundMusic(); });
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return forward("isBackgroundMusicPlaying", [](ios::SimpleAudioEngine& engine) {
        return engine.isBackgroundMusicPlaying();
    });
}

float SimpleAudioEngine::getBackgroundMusicVolume() {
    return forward("getBackgroundMusicVolume",
                   [](ios::SimpleAudioEngine& engine) { return engine.backgroundMusicVolume(); });
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    forward("setBackgroundMusicVolume", [volume](ios::SimpleAudioEngine& engine) {
        engine.setBackgroundMusicVolume(clampVolume(volume));
    });
}

float SimpleAudioEngine::getEffectsVolume() {
    return forward("getEffectsVolume",
                   [](ios::SimpleAudioEngine& engine) { return engine.effectsVolume(); });
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    forward("setEffectsVolume", [volume](ios::SimpleAudioEngine& engine) {
        engine.setEffectsVolume(clampVolume(volume));
    });
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan,
                                           float gain) {
    // Refused as the buffers refuse a sound they cannot load, with no engine too.
    unsigned int played = CD_MUTE;
    forward("playEffect", [&](ios::SimpleAudioEngine& engine) {
        // Resolved inside the lambda, so with no platform engine the name is not looked up and
        // only forward's line is written.
        const std::string path = fullPath(filePath);
        if (!path.empty()) {
            // Without a path played stays CD_MUTE, the same answer as when there is no platform
            // engine.
            played = engine.playEffect(path, loop, pitch, pan, gain);
        }
    });
    return played;
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    forward("pauseEffect",
            [soundId](ios::SimpleAudioEngine& engine) { engine.pauseEffect(soundId); });
}

void SimpleAudioEngine::pauseAllEffects() {
    forward("pauseAllEffects", [](ios::SimpleAudioEngine& engine) { engine.pauseAllEffects(); });
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    forward("resumeEffect",
            [soundId](ios::SimpleAudioEngine& engine) { engine.resumeEffect(soundId); });
}

void SimpleAudioEngine::resumeAllEffects() {
    forward("resumeAllEffects", [](ios::SimpleAudioEngine& engine) { engine.resumeAllEffects(); });
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    forward("stopEffect",
            [soundId](ios::SimpleAudioEngine& engine) { engine.stopEffect(soundId); });
}

void SimpleAudioEngine::stopAllEffects() {
    forward("stopAllEffects", [](ios::SimpleAudioEngine& engine) { engine.stopAllEffects(); });
}

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    forward("preloadEffect", [&](ios::SimpleAudioEngine& engine) {
        const std::string path = fullPath(filePath);
        // A name that resolves to nothing is not preloaded; fullPath has already logged it.
        if (!path.empty()) {
            engine.preloadEffect(path);
        }
    });
}

void SimpleAudioEngine::unloadEffect(const char* filePath) {
    forward("unloadEffect", [&](ios::SimpleAudioEngine& engine) {
        const std::string path = fullPath(filePath);
        // Unloading uses the resolved full path, the same one preloadEffect and playEffect hand on
        // for that name.
        if (!path.empty()) {
            engine.unloadEffect(path);
        }
    });
}

}  // namespace audio
