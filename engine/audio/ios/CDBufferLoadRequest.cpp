#include "engine/audio/ios/CDBufferLoadRequest.h"

#include <new>
#include <utility>
#include <vector>

#include "engine/core/RefPtr.h"
#include "host/app/OperationQueue.h"
#include "host/app/RunLoop.h"

namespace audio {

namespace {

/// The requests a thread other than the main one has made in its current work: the operation it
/// runs, on a thread of an operation queue, else its whole life. As that work ends they go to the
/// main thread's pool through the main run loop, so behind whatever the thread posted there
/// meanwhile, and the frame that takes them in lets them go.
class MadeInThisWork {
public:
    MadeInThisWork() = default;
    ~MadeInThisWork() { handOver(); }

    MadeInThisWork(const MadeInThisWork&) = delete;
    MadeInThisWork& operator=(const MadeInThisWork&) = delete;

    void keep(engine::RefPtr<CDBufferLoadRequest> request);

private:
    void handOver();

    std::vector<engine::RefPtr<CDBufferLoadRequest>> _requests;
    /// Whether the end of the operation under way hands them over; else the thread's end does.
    bool _handedOverWhenOperationEnds = false;
};

thread_local MadeInThisWork tMadeInThisWork;

void MadeInThisWork::keep(engine::RefPtr<CDBufferLoadRequest> request) {
    if (!_handedOverWhenOperationEnds) {
        _handedOverWhenOperationEnds =
            host::OperationQueue::whenOperationEnds([] { tMadeInThisWork.handOver(); });
    }
    _requests.push_back(std::move(request));
}

void MadeInThisWork::handOver() {
    _handedOverWhenOperationEnds = false;
    if (_requests.empty()) {
        return;
    }
    // The pool is touched on the main thread alone. The work holds the requests until then, so
    // that they still go should it be dropped unrun.
    host::RunLoop::main().addOperation([requests = std::exchange(_requests, {})]() mutable {
        for (engine::RefPtr<CDBufferLoadRequest>& request : requests) {
            request.detach()->autorelease();
        }
    });
}

}  // namespace

CDBufferLoadRequest* CDBufferLoadRequest::create(int soundId, const std::string& filePath) {
    auto request = engine::RefPtr<CDBufferLoadRequest>::adopt(
        new (std::nothrow) CDBufferLoadRequest(soundId, filePath));
    if (!request) {
        return nullptr;
    }
    CDBufferLoadRequest* made = request.get();
    if (host::RunLoop::isMainThread()) {
        request.detach()->autorelease();
    } else {
        tMadeInThisWork.keep(std::move(request));
    }
    return made;
}

}  // namespace audio
