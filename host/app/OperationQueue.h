#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

/// Runs operations one after another on a background thread of its own, in the order added.
/// Destroying the queue waits for the operations already added. An operation that throws is
/// reported in one log line and the queue goes on with the next.
class OperationQueue {
public:
    OperationQueue() = default;
    ~OperationQueue();

    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::function<void()> operation);
    /// Blocks until every operation added so far has run.
    void waitUntilAllOperationsAreFinished();

private:
    void work();

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _operations;
    bool _running = false;
    bool _quit = false;
    std::thread _thread;
};

}  // namespace host
