#pragma once

#include <condition_variable>
#include <cstdint>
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
/// Threads: any thread may add operations and wait for them. The queue itself is destroyed on
/// one thread, with no add or wait on another still under way; off the queue's thread, that
/// waits for the thread to end.
///
/// The queue's own thread cannot wait for itself. From one of its operations (or from what one
/// holds as it goes), waiting for the queue runs the operations added before the wait then and
/// there, on that thread, ahead of the rest of the caller, and destroying the queue runs all that
/// still wait. A queue destroyed that way leaves its thread to finish on its own: once the caller
/// returns to it, the thread runs what was added meanwhile and ends, using nothing but those
/// operations and the state it alone holds by then. What the operations use is theirs to keep
/// alive; the process may exit while they run.
class OperationQueue {
public:
    OperationQueue();
    ~OperationQueue();

    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::function<void()> operation);
    /// Blocks until every operation added so far has run, and returns then however many are
    /// added meanwhile (on the queue's own thread: every one but those under way, the caller's
    /// among them).
    void waitUntilAllOperationsAreFinished();

    /// Inside an operation of any queue: runs work on that thread once the operation has returned
    /// and let go of what it held (work added by an operation run inside another runs when that
    /// inner one ends), and answers true. On a thread that runs no operation, answers false and
    /// keeps nothing. For what a thread keeps for the span of its current work, which on a queue's
    /// thread that goes on ends with each operation.
    static bool whenOperationEnds(std::function<void()> work);

private:
    /// What the queue's thread uses: shared with the thread, so that it outlives a queue
    /// destroyed on that thread.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> operations;
        /// Operations are numbered from 1 as they are added, and taken out in that order.
        std::uint64_t added = 0;
        std::uint64_t taken = 0;
        /// The number of the operation the thread runs, 0 while it runs none. Those run inside it
        /// (by a wait or an end of the queue there) come after it and end before it.
        std::uint64_t running = 0;
        bool quit = false;

        /// Whether every operation up to that number has run.
        bool hasRun(std::uint64_t number) const;
    };

    static void work(const std::shared_ptr<State>& state);
    /// Runs the operation, lets go of it and then runs the work it asked for its end.
    static void run(std::function<void()>& operation);
    bool onOwnThread();
    /// On the queue's own thread: runs the operations waiting, oldest first, until none up to
    /// that number waits.
    void runWaitingHere(std::uint64_t upTo);

    std::shared_ptr<State> _state;
    std::thread _thread;
};

}  // namespace host
