#include "host/app/FunctionQueue.h"

#include <iterator>
#include <utility>

namespace host {

// Hands the functions of a batch that did not run back to the queue when a run is cut short.
class FunctionQueue::PutBack {
public:
    PutBack(FunctionQueue* queue, std::vector<std::function<void()>>* batch)
        : _queue(queue), _batch(batch) {}
    ~PutBack() {
        if (next == _batch->size()) {
            return;
        }
        std::lock_guard<std::mutex> lock(_queue->_mutex);
        _queue->_functions.insert(_queue->_functions.begin(),
                                  std::make_move_iterator(_batch->begin() + next),
                                  std::make_move_iterator(_batch->end()));
        _queue->_waiting.store(true, std::memory_order_release);
    }

    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;

    /// The first function of the batch that has not been called.
    std::size_t next = 0;

private:
    FunctionQueue* _queue;
    std::vector<std::function<void()>>* _batch;
};

FunctionQueue::FunctionQueue(std::size_t capacity) {
    _functions.reserve(capacity);
}

void FunctionQueue::add(std::function<void()> function) {
    std::lock_guard<std::mutex> lock(_mutex);
    _functions.push_back(std::move(function));
    _waiting.store(true, std::memory_order_release);
}

std::vector<std::function<void()>> FunctionQueue::takeWaiting() {
    std::vector<std::function<void()>> batch;
    if (_waiting.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(_mutex);
        batch.swap(_functions);
        _waiting.store(false, std::memory_order_relaxed);
    }
    return batch;
}

void FunctionQueue::runWaiting() {
    // The batch outlives the guard, so that what it puts back is still there; the functions are
    // called, and let go, with no lock held, so a function may add another.
    std::vector<std::function<void()>> batch = takeWaiting();
    PutBack putBack(this, &batch);
    while (putBack.next < batch.size()) {
        const std::function<void()>& function = batch[putBack.next];
        ++putBack.next;
        function();
    }
}

std::size_t FunctionQueue::dropWaiting() {
    return takeWaiting().size();
}

}  // namespace host
