#include "host/app/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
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

// One of the queue's operations cannot wait for the queue's thread, its own: ending the queue
// there, or waiting for it, runs the operations still waiting at once, on that thread, and the
// thread ends of itself once the operation that ended the queue returns.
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
                                                 "fourth", "first adds a fifth and ends the queue",
                                                 "fifth", "first returns"}));
        EXPECT_TRUE(waitUntil([&] { return threadsInProcess() <= threadsBefore; }))
            << threadsInProcess() << " threads, " << threadsBefore << " before";
    });
}

}  // namespace
