#include "host/app/OperationQueue.h"

#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include "host/app/PlatformLog.h"

namespace host {

namespace {

// The queue's thread has no caller to hand an exception to: it is logged and the queue goes on.
void runReportingFailure(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const std::exception& error) {
        platformLog("OperationQueue: an operation failed: %s", error.what());
    } catch (...) {
        platformLog("OperationQueue: an operation failed with an unknown exception");
    }
}

/// The work asked for the end of the operation the thread runs; null while it runs none.
thread_local std::vector<std::function<void()>>* tWhenOperationEnds = nullptr;

/// Makes a list of end work the thread's, and puts back the one before (that of the operation
/// it runs inside, if any) however the span ends.
class CurrentEndWork {
public:
    explicit CurrentEndWork(std::vector<std::function<void()>>* work)
        : _outer(std::exchange(tWhenOperationEnds, work)) {}
    ~CurrentEndWork() { tWhenOperationEnds = _outer; }

    CurrentEndWork(const CurrentEndWork&) = delete;
    CurrentEndWork& operator=(const CurrentEndWork&) = delete;

private:
    std::vector<std::function<void()>>* _outer;
};

}  // namespace

OperationQueue::OperationQueue() : _state(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() {
    const bool ownThread = onOwnThread();
    if (ownThread) {
        // Also what the operations run here add as they go.
        runWaitingHere(std::numeric_limits<std::uint64_t>::max());
    }
    {
        std::lock_guard<std::mutex> lock(_state->mutex);
        _state->quit = true;
    }
    _state->changed.notify_all();
    if (ownThread) {
        // Nothing waits now; the thread ends once the operation under way returns to it.
        _thread.detach();
    } else if (_thread.joinable()) {
        _thread.join();
    }
}

void OperationQueue::addOperation(std::function<void()> operation) {
    if (!operation) {
        return;
    }
    std::lock_guard<std::mutex> lock(_state->mutex);
    _state->operations.push_back(std::move(operation));
    ++_state->added;
    if (!_thread.joinable()) {
        _thread = std::thread([state = _state] { work(state); });
    }
    _state->changed.notify_all();
}

bool OperationQueue::whenOperationEnds(std::function<void()> work) {
    if (tWhenOperationEnds == nullptr) {
        return false;
    }
    tWhenOperationEnds->push_back(std::move(work));
    return true;
}

void OperationQueue::run(std::function<void()>& operation) {
    std::vector<std::function<void()>> atEnd;
    {
        // What the operation holds goes while its list is current: what that does belongs to
        // the operation too.
        const CurrentEndWork current(&atEnd);
        runReportingFailure(operation);
        operation = nullptr;
    }
    for (const std::function<void()>& work : atEnd) {
        runReportingFailure(work);
    }
}

bool OperationQueue::State::hasRun(std::uint64_t number) const {
    // Taken in order, so only those taken can have run; of those, only the one the thread runs
    // and those run inside it have not ended, and they all come after the one it runs.
    return taken >= number && (running == 0 || running > number);
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    if (onOwnThread()) {
        std::uint64_t last = 0;
        {
            std::lock_guard<std::mutex> lock(_state->mutex);
            last = _state->added;
        }
        runWaitingHere(last);
        return;
    }
    std::unique_lock<std::mutex> lock(_state->mutex);
    const std::uint64_t last = _state->added;
    _state->changed.wait(lock, [&] { return _state->hasRun(last); });
}

bool OperationQueue::onOwnThread() {
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _thread.get_id() == std::this_thread::get_id();
}

void OperationQueue::runWaitingHere(std::uint64_t upTo) {
    // An operation run here may destroy the queue: the loop holds the state, not the queue.
    const std::shared_ptr<State> state = _state;
    for (;;) {
        std::function<void()> operation;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->operations.empty() || state->taken >= upTo) {
                return;
            }
            operation = std::move(state->operations.front());
            state->operations.pop_front();
            ++state->taken;
        }
        run(operation);
    }
}

void OperationQueue::work(const std::shared_ptr<State>& state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->quit || !state->operations.empty(); });
        // Operations added before the queue goes still run.
        if (state->operations.empty()) {
            return;
        }
        std::function<void()> operation = std::move(state->operations.front());
        state->operations.pop_front();
        state->running = ++state->taken;
        lock.unlock();
        // What the operation holds goes before the lock is taken again: its end may add work, or
        // end the queue.
        run(operation);
        lock.lock();
        state->running = 0;
        state->changed.notify_all();
    }
}

}  // namespace host
