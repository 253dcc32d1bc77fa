#include "host/app/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HangGuard.h"
#include "tests/support/Threads.h"
#include "tests/support/WaitUntil.h"

namespace {

TEST(OperationQueue, AnOperationThatThrowsIsLoggedInOneLineAndTheQueueGoesOn) {
    host::OperationQueue queue;
    std::vector<int> ran;
    testing::internal::CaptureStderr();
    queue.addOperation([&] {
        ran.push_back(1);
        throw std::runtime_error("disk full");
    });
    queue.addOperation([&] {
        ran.push_back(2);
        throw 42;
    });
    queue.addOperation([&] { ran.push_back(3); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OperationQueue: an operation failed: disk full\n"
              "OperationQueue: an operation failed with an unknown exception\n");
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(OperationQueue, WhatAnOperationHoldsMayAddWorkWhenItGoes) {
    // Adds an operation from its destructor.
    class AddsWhenItGoes {
    public:
        AddsWhenItGoes(host::OperationQueue* queue, std::atomic<int>* ran)
            : _queue(queue), _ran(ran) {}
        ~AddsWhenItGoes() {
            std::atomic<int>* ran = _ran;
            _queue->addOperation([ran] { ++*ran; });
        }

    private:
        host::OperationQueue* _queue;
        std::atomic<int>* _ran;
    };
    // Left behind when the queue's thread hangs, so that the test fails rather than waits.
    auto* queue = new host::OperationQueue();
    std::atomic<int> ran{0};
    std::atomic<bool> released{false};
    auto held = std::make_shared<AddsWhenItGoes>(queue, &ran);
    // The operation is the last holder: it goes on the queue's thread, once it has run.
    queue->addOperation([held, &released] { waitUntil([&] { return released.load(); }); });
    held.reset();
    released.store(true);
    ASSERT_TRUE(waitUntil([&] { return ran.load() == 1; }));
    delete queue;
}

// Work asked for an operation's end runs on the queue's thread once the operation has returned
// (or thrown) and let go of what it held, before the next operation; an operation run inside
// another (by a wait there) has its own end. Off any operation nothing is kept.
TEST(OperationQueue, WorkAskedForAnOperationsEndRunsOnceItHasGone) {
    class Held {
    public:
        explicit Held(std::vector<std::string>* log) : _log(log) {}
        ~Held() { _log->push_back("what the outer operation held goes"); }

    private:
        std::vector<std::string>* _log;
    };
    std::atomic<bool> offAnOperationRan{false};
    EXPECT_FALSE(host::OperationQueue::whenOperationEnds([&] { offAnOperationRan = true; }));
    host::OperationQueue queue;
    std::vector<std::string> log;
    std::thread::id queueThread;
    std::thread::id endThread;
    testing::internal::CaptureStderr();
    queue.addOperation([&, held = std::make_shared<Held>(&log)] {
        queueThread = std::this_thread::get_id();
        EXPECT_TRUE(host::OperationQueue::whenOperationEnds([&] {
            log.push_back("the outer operation's end");
            endThread = std::this_thread::get_id();
        }));
        queue.addOperation([&] {
            host::OperationQueue::whenOperationEnds([&] { log.push_back("the inner one's end"); });
            log.push_back("the inner one runs");
        });
        queue.waitUntilAllOperationsAreFinished();
        log.push_back("the outer operation returns");
    });
    queue.waitUntilAllOperationsAreFinished();
    queue.addOperation([&] {
        host::OperationQueue::whenOperationEnds([&] { log.push_back("the thrower's end"); });
        throw std::runtime_error("broken");
    });
    queue.addOperation([&] { log.push_back("the next operation"); });
    queue.waitUntilAllOperationsAreFinished();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "the inner one runs", "the inner one's end", "the outer operation returns",
                       "what the outer operation held goes", "the outer operation's end",
                       "the thrower's end", "the next operation"}));
    EXPECT_EQ(endThread, queueThread);
    EXPECT_FALSE(offAnOperationRan.load());
}

// One of the queue's operations cannot wait for the queue's thread, its own: waiting for the
// queue there runs the operations added before the wait at once, on that thread, and ending the
// queue there runs all still waiting; the thread ends of itself once the operation that ended the
// queue returns.
TEST(OperationQueue, AnOperationMayWaitForOrEndItsOwnQueue) {
    runUnderHangGuard([] {
        const long threadsBefore = threadsInProcess();
        auto* queue = new host::OperationQueue();
        std::vector<std::string> ran;
        std::promise<void> asked;
        std::shared_future<void> allAsked = asked.get_future().share();
        std::atomic<bool> returned{false};
        queue->addOperation([&] {
            allAsked.wait();
            ran.push_back("first waits");
            queue->waitUntilAllOperationsAreFinished();
            ran.push_back("first adds a fifth and ends the queue");
            queue->addOperation([&] { ran.push_back("fifth"); });
            delete queue;
            ran.push_back("first returns");
            returned.store(true);
        });
        queue->addOperation([&] { ran.push_back("second"); });
        queue->addOperation([&] {
            ran.push_back("third adds a fourth");
            queue->addOperation([&] { ran.push_back("fourth"); });
        });
        asked.set_value();
        ASSERT_TRUE(waitUntil([&] { return returned.load(); }));
        EXPECT_EQ(ran, (std::vector<std::string>{"first waits", "second", "third adds a fourth",
                                                 "first adds a fifth and ends the queue", "fourth",
                                                 "fifth", "first returns"}));
        EXPECT_TRUE(waitUntil([&] { return threadsInProcess() <= threadsBefore; }))
            << threadsInProcess() << " threads, " << threadsBefore << " before";
    });
}

// A producer that never lets the queue run dry: each operation it adds, numbered from 1, ends only
// once the next is in the queue. It adds until the wait under test has returned or, should the
// wait wait for later work too, until it has added kMostAdds; the wait must return long before.
class Producer {
public:
    static constexpr long kMostAdds = 2000000;

    explicit Producer(host::OperationQueue* queue) : _queue(queue) {}

    void run() {
        while (!waitReturned.load() && added.load() < kMostAdds) {
            const long number = added.load() + 1;
            _queue->addOperation([this, number] {
                while (added.load() <= number && !done.load()) {
                    std::this_thread::yield();
                }
                ran.store(number);
            });
            added.store(number);
        }
        stoppedAtTheBound = !waitReturned.load();
        done.store(true);
    }

    std::atomic<long> added{0};
    /// The number of the last operation run; they run in the order added.
    std::atomic<long> ran{0};
    std::atomic<bool> waitReturned{false};
    std::atomic<bool> done{false};
    bool stoppedAtTheBound = false;

private:
    host::OperationQueue* _queue;
};

TEST(OperationQueue, AWaitReturnsOnceTheOperationsAddedBeforeItHaveRunHoweverBusyTheProducer) {
    for (const bool onTheQueuesThread : {false, true}) {
        SCOPED_TRACE(onTheQueuesThread ? "waiting in one of the queue's operations"
                                       : "waiting on another thread");
        host::OperationQueue queue;
        Producer producer(&queue);
        long addedBefore = 0;
        long ranAtReturn = 0;
        const auto wait = [&] {
            addedBefore = producer.added.load();
            queue.waitUntilAllOperationsAreFinished();
            ranAtReturn = producer.ran.load();
            producer.waitReturned.store(true);
        };
        std::thread adding([&] { producer.run(); });
        while (producer.added.load() < 1000) {
            std::this_thread::yield();
        }
        if (onTheQueuesThread) {
            std::promise<void> waited;
            queue.addOperation([&] {
                wait();
                waited.set_value();
            });
            waited.get_future().wait();
        } else {
            wait();
        }
        adding.join();
        EXPECT_FALSE(producer.stoppedAtTheBound)
            << "the wait returned only once the producer had stopped adding";
        EXPECT_GE(ranAtReturn, addedBefore);
    }
}

}  // namespace
