/*
 * Hands out buffer ids for effect files from three places: a map from path to loaded id, a stack
 * of ids given back by releases and failed loads, and a counter for ids never used yet.
 * releaseBufferForFile reuses bufferForFile's lookup (without create), then unloads the buffer and
 * frees its id.
 */
#include "engine/audio/ios/CDBufferManager.h"

#include <new>

#include "engine/audio/ios/CDSoundEngine.h"

namespace audio {

CDBufferManager* CDBufferManager::create(CDSoundEngine* soundEngine) {
    auto* manager = new (std::nothrow) CDBufferManager(soundEngine);
    return engine::autoreleasedOrNull(manager, manager != nullptr);
}

CDBufferManager::CDBufferManager(CDSoundEngine* soundEngine) : soundEngine(soundEngine) {
    loadedBuffers.reserve(64);
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    const auto found = loadedBuffers.find(filePath);
    if (found != loadedBuffers.end()) {
        return found->second;
    }
    if (!create) {
        return -1;
    }
    int soundId;
    // The most recently freed id is reused first. For example, with 0 and 1 loaded, releasing the
    // file on 0 gives the next new file id 0, not 2.
    if (!freedBuffers.empty()) {
        soundId = freedBuffers.back();
        freedBuffers.pop_back();
    } else {
        soundId = nextBufferId++;
    }
    if (soundEngine->loadBuffer(soundId, filePath)) {
        loadedBuffers[filePath] = soundId;
        return soundId;
    }
    freedBuffers.push_back(soundId);
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1) {
        return;
    }
    soundEngine->unloadBuffer(soundId);
    loadedBuffers.erase(filePath);
    freedBuffers.push_back(soundId);
}

}  // namespace audio
