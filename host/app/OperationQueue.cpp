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

OperationQueue::~OperationQueue() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    _changed.notify_all();
    if (_thread.joinable()) {
        _thread.join();
    }
}

void OperationQueue::addOperation(std::function<void()> operation) {
    if (!operation) {
        return;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _operations.push_back(std::move(operation));
    if (!_thread.joinable()) {
        _thread = std::thread([this] { work(); });
    }
    _changed.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [this] { return _operations.empty() && !_running; });
}

void OperationQueue::work() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _quit || !_operations.empty(); });
        // Operations added before the queue goes still run.
        if (_operations.empty()) {
            return;
        }
        std::function<void()> operation = std::move(_operations.front());
        _operations.pop_front();
        _running = true;
        lock.unlock();
        runReportingFailure(operation);
        // What the operation holds goes before the lock is taken again: its end may add work.
        operation = nullptr;
        lock.lock();
        _running = false;
        _changed.notify_all();
    }
}

}  // namespace host
