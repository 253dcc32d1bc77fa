#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace host {

/// Runs operations one after another on a background thread of its own, in the order added.
/// Destroying the queue runs every operation already added before it returns. An operation that
/// throws is reported in one log line and the queue goes on with the next.
///
/// The queue's own thread cannot wait for itself: waiting for the queue, or destroying it, from
/// one of its operations (or from what one holds as it goes) runs the operations still waiting
/// then and there, on that thread, ahead of the rest of the caller; a destroyed queue's thread
/// then ends of itself once the caller returns to it, with nothing left to run.
class OperationQueue {
public:
    OperationQueue();
    ~OperationQueue();

    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::function<void()> operation);
    /// Blocks until every operation added so far has run (on the queue's own thread: every one
    /// but those under way, the caller's among them).
    void waitUntilAllOperationsAreFinished();

private:
    /// What the queue's thread uses: shared with the thread, so that it outlives a queue
    /// destroyed on that thread.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> operations;
        bool running = false;
        bool quit = false;
    };

    static void work(const std::shared_ptr<State>& state);
    bool onOwnThread();
    /// On the queue's own thread: runs the operations waiting, oldest first, until none is left.
    void runWaitingHere();

    std::shared_ptr<State> _state;
    std::thread _thread;
};

}  // namespace host
