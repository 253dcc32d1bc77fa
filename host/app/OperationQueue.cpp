#include "host/app/OperationQueue.h"

#include <exception>
#include <utility>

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

}  // namespace

OperationQueue::OperationQueue() : _state(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() {
    const bool ownThread = onOwnThread();
    if (ownThread) {
        runWaitingHere();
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
    if (!_thread.joinable()) {
        _thread = std::thread([state = _state] { work(state); });
    }
    _state->changed.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    if (onOwnThread()) {
        runWaitingHere();
        return;
    }
    std::unique_lock<std::mutex> lock(_state->mutex);
    _state->changed.wait(lock, [this] { return _state->operations.empty() && !_state->running; });
}

bool OperationQueue::onOwnThread() {
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _thread.get_id() == std::this_thread::get_id();
}

void OperationQueue::runWaitingHere() {
    // An operation run here may destroy the queue: the loop holds the state, not the queue.
    const std::shared_ptr<State> state = _state;
    for (;;) {
        std::function<void()> operation;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->operations.empty()) {
                return;
            }
            operation = std::move(state->operations.front());
            state->operations.pop_front();
        }
        runReportingFailure(operation);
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
        state->running = true;
        lock.unlock();
        runReportingFailure(operation);
        // What the operation holds goes before the lock is taken again: its end may add work, or
        // end the queue.
        operation = nullptr;
        lock.lock();
        state->running = false;
        state->changed.notify_all();
    }
}

}  // namespace host
