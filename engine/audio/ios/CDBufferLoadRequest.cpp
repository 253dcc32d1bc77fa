#include "engine/audio/ios/CDBufferLoadRequest.h"

#include <new>
#include <utility>
#include <vector>

#include "engine/core/RefPtr.h"
#include "host/app/RunLoop.h"

namespace audio {

namespace {

/// The requests made on a thread other than the main one, which that thread alone holds and lets
/// go of as it ends.
thread_local std::vector<engine::RefPtr<CDBufferLoadRequest>> tHeldRequests;

}  // namespace

CDBufferLoadRequest* CDBufferLoadRequest::create(int soundId, const std::string& filePath) {
    auto request = engine::RefPtr<CDBufferLoadRequest>::adopt(
        new (std::nothrow) CDBufferLoadRequest(soundId, filePath));
    if (!request) {
        return nullptr;
    }
    if (host::RunLoop::isMainThread()) {
        return engine::autoreleasedOrNull(request.detach(), true);
    }
    CDBufferLoadRequest* made = request.get();
    tHeldRequests.push_back(std::move(request));
    return made;
}

}  // namespace audio
