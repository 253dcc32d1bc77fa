#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace host {

/// Functions handed over from any thread and run later, on the one thread that owns the queue, in
/// the order they were handed over.
class FunctionQueue {
public:
    /// Room for that many functions before the first run.
    explicit FunctionQueue(std::size_t capacity = 0);

    FunctionQueue(const FunctionQueue&) = delete;
    FunctionQueue& operator=(const FunctionQueue&) = delete;

    /// Safe from any thread.
    void add(std::function<void()> function);

    /// On the owner's thread: runs the functions that wait at the call; those added while they
    /// run wait for the next call. Takes no lock when none waits. When one throws, those after it
    /// are put back, ahead of any added since, and the exception goes on to the caller.
    void runWaiting();

    /// On the owner's thread: lets the waiting functions go without running them; answers how
    /// many there were.
    std::size_t dropWaiting();

private:
    class PutBack;

    std::vector<std::function<void()>> takeWaiting();

    std::mutex _mutex;
    std::vector<std::function<void()>> _functions;
    // Set under the mutex, read without it, so that a run with nothing waiting takes no lock.
    std::atomic<bool> _waiting{false};
};

}  // namespace host
