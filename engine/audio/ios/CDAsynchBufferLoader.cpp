#include "engine/audio/ios/CDAsynchBufferLoader.h"

#include "engine/audio/ios/CDBufferLoadRequest.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/core/Log.h"
#include "host/app/NotificationCenter.h"
#include "host/audio/OpenAL.h"

namespace audio {

CDAsynchBufferLoader::CDAsynchBufferLoader(const std::vector<CDBufferLoadRequest*>& loadRequests,
                                           CDSoundEngine* soundEngine)
    : _soundEngine(soundEngine) {
    for (CDBufferLoadRequest* request : loadRequests) {
        if (request) {
            _loadRequests.emplace_back(request->soundId(), request->filePath());
        }
    }
}

void CDAsynchBufferLoader::main() {
    _soundEngine->setAsynchLoadProgress(0.0f);
    if (!_loadRequests.empty()) {
        // The loads reach the engine's context whatever context the main thread has current:
        // none during an interruption, when the audio manager lets go of it. The thread has it
        // only for the loads: the end is posted once the loads have let go of it.
        const host::al::ThreadContext engineContext(_soundEngine->openALContext());
        const float increment = 1.0f / static_cast<float>(_loadRequests.size());
        for (const auto& request : _loadRequests) {
            _soundEngine->loadBuffer(request.first, request.second);
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + increment);
        }
    }
    _soundEngine->setAsynchLoadProgress(1.0f);
    announceEnd();
}

void CDAsynchBufferLoader::refuse() {
    engine::logMessage("CDSoundEngine: %zu sound loads refused: the engine is going",
                       _loadRequests.size());
    announceEnd();
}

void CDAsynchBufferLoader::announceEnd() {
    host::Notification notification;
    notification.name = kCDN_AsynchLoadComplete;
    host::NotificationCenter::defaultCenter().postNotification(notification);
}

}  // namespace audio
