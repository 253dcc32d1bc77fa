#include "engine/audio/ios/CDAsynchBufferLoader.h"

#include "engine/audio/ios/CDBufferLoadRequest.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "host/app/NotificationCenter.h"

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
        const float increment = 1.0f / static_cast<float>(_loadRequests.size());
        for (const auto& request : _loadRequests) {
            _soundEngine->loadBuffer(request.first, request.second);
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + increment);
        }
    }
    _soundEngine->setAsynchLoadProgress(1.0f);
    host::Notification notification;
    notification.name = kCDN_AsynchLoadComplete;
    host::NotificationCenter::defaultCenter().postNotification(notification);
}

}  // namespace audio
