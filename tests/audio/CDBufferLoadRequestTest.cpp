#include "engine/audio/ios/CDBufferLoadRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "engine/core/AutoreleasePool.h"

namespace audio {
namespace {

// The process's autorelease pool is the main thread's, which drains it at the end of each frame:
// a request made on another thread goes in no pool, and stays whole until its thread ends.
TEST(CDBufferLoadRequest, OneMadeOnAnotherThreadOutlivesTheMainThreadsPoolUntilItsThreadEnds) {
    std::promise<CDBufferLoadRequest*> made;
    std::promise<void> read;
    std::thread maker([&] {
        made.set_value(CDBufferLoadRequest::create(7, "stage.wav"));
        read.get_future().wait();
    });
    CDBufferLoadRequest* request = made.get_future().get();
    ASSERT_NE(request, nullptr);
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(request->soundId(), 7);
    EXPECT_EQ(request->filePath(), "stage.wav");
    EXPECT_EQ(request->getReferenceCount(), 1u);
    read.set_value();
    maker.join();
}

// Requests made on another thread while this one autoreleases and drains as frames do: each
// thread's objects are owned once, by that thread.
TEST(CDBufferLoadRequest, RequestsMadeOnAnotherThreadLeaveTheMainThreadsPoolAlone) {
    constexpr int kRequests = 2000;
    std::atomic<bool> done{false};
    std::thread maker([&] {
        for (int id = 0; id < kRequests; ++id) {
            const CDBufferLoadRequest* request = CDBufferLoadRequest::create(id, "stage.wav");
            EXPECT_EQ(request->soundId(), id);
        }
        done.store(true);
    });
    int id = 0;
    while (!done.load()) {
        const CDBufferLoadRequest* request = CDBufferLoadRequest::create(id, "frame.wav");
        EXPECT_EQ(request->soundId(), id);
        if (++id % 16 == 0) {
            engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
    maker.join();
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace audio
