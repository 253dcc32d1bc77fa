#include "engine/audio/ios/CDBufferLoadRequest.h"

#include <new>

namespace audio {

CDBufferLoadRequest* CDBufferLoadRequest::create(int soundId, const std::string& filePath) {
    auto* request = new (std::nothrow) CDBufferLoadRequest(soundId, filePath);
    return engine::autoreleasedOrNull(request, request != nullptr);
}

}  // namespace audio
