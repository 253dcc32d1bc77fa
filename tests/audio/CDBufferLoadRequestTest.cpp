#include "engine/audio/ios/CDBufferLoadRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "host/app/NotificationCenter.h"
#include "host/app/OperationQueue.h"
#include "host/app/RunLoop.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"
#include "tests/support/WaitUntil.h"

namespace audio {
namespace {

using Held = engine::RefPtr<CDBufferLoadRequest>;

/// What the main thread does in a frame: runs the work posted to its run loop, then lets go of
/// what the frame autoreleased.
void turnTheMainThread() {
    host::RunLoop::main().runRefreshes(1);
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
}

// A loading thread prepares the next level's sounds, posts their load to the main run loop and
// ends, while the main thread turns frames: the requests it handed on are whole when the load is
// asked.
TEST(CDBufferLoadRequest, ALoadingThreadHandsItsRequestsToTheMainRunLoopAndEnds) {
    TempBundle bundle;
    writeTone(bundle.path("stage.wav"), host::SoundFileKind::Wav16, 0.05);
    CDSoundEngine* soundEngine = owned(CDSoundEngine::create());
    ASSERT_TRUE(soundEngine->functioning());
    constexpr int kSounds = 4;
    std::atomic<bool> ended{false};
    std::thread loader([soundEngine, &ended] {
        std::vector<CDBufferLoadRequest*> requests;
        for (int id = 0; id < kSounds; ++id) {
            requests.push_back(CDBufferLoadRequest::create(id, "stage.wav"));
        }
        host::RunLoop::main().addOperation(
            [soundEngine, requests] { soundEngine->loadBuffersAsynchronously(requests); });
        ended.store(true);
    });
    while (!ended.load()) {
        turnTheMainThread();
    }
    loader.join();
    turnTheMainThread();
    soundEngine->waitForAsynchronousLoads();
    for (int id = 0; id < kSounds; ++id) {
        EXPECT_GT(soundEngine->bufferSizeInBytes(id), 0) << id;
    }
    soundEngine->release();
}

// A request made on another thread is whole for that thread, across the main thread's frames,
// until the thread's work ends: its life, or the operation it runs on a queue whose thread goes
// on. Then the main thread's next frame lets it go, after the work the thread posted to the main
// run loop meanwhile, which uses it without holding it.
TEST(CDBufferLoadRequest,
     OneMadeOnAnotherThreadIsItsMakersUntilItsWorkEndsAndGoesWithTheNextFrame) {
    struct Maker {
        const char* what;
        std::function<void(std::function<void()> work)> run;
        std::function<void()> waitForTheWork;
    };
    std::thread thread;
    host::OperationQueue queue;
    const Maker makers[] = {
        {"a thread of its own",
         [&](std::function<void()> work) { thread = std::thread(std::move(work)); },
         [&] { thread.join(); }},
        {"an operation on a queue whose thread goes on",
         [&](std::function<void()> work) { queue.addOperation(std::move(work)); },
         [&] { queue.waitUntilAllOperationsAreFinished(); }},
    };
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.what);
        std::promise<Held> made;
        std::promise<void> framesTurned;
        std::atomic<bool> wholeForItsMaker{false};
        std::atomic<bool> wholeForPostedWork{false};
        maker.run([&] {
            const CDBufferLoadRequest* unheld = CDBufferLoadRequest::create(1, "unheld.wav");
            made.set_value(Held(CDBufferLoadRequest::create(7, "stage.wav")));
            framesTurned.get_future().wait();
            wholeForItsMaker = unheld->soundId() == 1 && unheld->filePath() == "unheld.wav";
            host::RunLoop::main().addOperation(
                [unheld, &wholeForPostedWork] { wholeForPostedWork = unheld->soundId() == 1; });
        });
        const Held request = made.get_future().get();
        ASSERT_NE(request, nullptr);
        for (int frame = 0; frame < 3; ++frame) {
            turnTheMainThread();
        }
        // Held by this test and by its making.
        EXPECT_EQ(request->getReferenceCount(), 2u);
        framesTurned.set_value();
        maker.waitForTheWork();
        EXPECT_TRUE(wholeForItsMaker.load());
        turnTheMainThread();
        EXPECT_TRUE(wholeForPostedWork.load());
        EXPECT_EQ(request->getReferenceCount(), 1u);
        EXPECT_EQ(request->soundId(), 7);
        EXPECT_EQ(request->filePath(), "stage.wav");
    }
}

// Sounds loaded in a chain: each load's observer, on the engine's loader thread, makes the next
// request and asks for its load. The loader thread goes on, and what it made goes with the main
// thread's next frame.
TEST(CDBufferLoadRequest, RequestsOfLoadsChainedOnTheLoaderThreadGoWithTheNextFrame) {
    TempBundle bundle;
    writeTone(bundle.path("stage.wav"), host::SoundFileKind::Wav16, 0.01);
    CDSoundEngine* soundEngine = owned(CDSoundEngine::create());
    constexpr int kStages = 20;
    auto& center = host::NotificationCenter::defaultCenter();
    std::vector<Held> made;
    center.addObserver(&made, kCDN_AsynchLoadComplete, [&](const host::Notification&) {
        if (made.size() < kStages) {
            const int stage = static_cast<int>(made.size());
            made.emplace_back(CDBufferLoadRequest::create(stage, "stage.wav"));
            soundEngine->loadBuffersAsynchronously({made.back().get()});
        }
    });
    soundEngine->loadBuffersAsynchronously({CDBufferLoadRequest::create(kStages, "stage.wav")});
    ASSERT_TRUE(waitUntil([&] {
        soundEngine->waitForAsynchronousLoads();
        return soundEngine->validateBufferId(kStages - 1);
    }));
    center.removeObserver(&made);
    turnTheMainThread();
    ASSERT_EQ(made.size(), static_cast<std::size_t>(kStages));
    for (const Held& request : made) {
        EXPECT_EQ(request->getReferenceCount(), 1u) << request->soundId();
    }
    soundEngine->release();
}

// Requests handed from a worker to the main thread, held on the way (through a queue of their
// own, and through work posted to the main run loop), while both threads hold and let go of them
// at once and the main thread turns frames: each is whole for whoever holds it and goes once.
TEST(CDBufferLoadRequest, RequestsAreHeldAndLetGoOnTwoThreadsAtOnce) {
    constexpr int kRequests = 2000;
    std::mutex lock;
    std::deque<Held> handedOver;
    std::atomic<bool> done{false};
    std::atomic<int> seenByPostedWork{0};
    std::thread worker([&] {
        for (int id = 0; id < kRequests; ++id) {
            Held request(CDBufferLoadRequest::create(id, "stage.wav"));
            if (id % 2 == 0) {
                std::lock_guard<std::mutex> guard(lock);
                handedOver.push_back(request);
            } else {
                host::RunLoop::main().addOperation([request, id, &seenByPostedWork] {
                    seenByPostedWork += request->soundId() == id ? 1 : 0;
                });
            }
            EXPECT_EQ(request->soundId(), id);
        }
        done.store(true);
    });
    int seenHere = 0;
    for (bool last = false; !last;) {
        last = done.load();
        std::deque<Held> taken;
        {
            std::lock_guard<std::mutex> guard(lock);
            taken.swap(handedOver);
        }
        for (const Held& request : taken) {
            const Held kept = request;
            seenHere += kept->soundId() % 2 == 0 && kept->filePath() == "stage.wav" ? 1 : 0;
        }
        turnTheMainThread();
    }
    worker.join();
    turnTheMainThread();
    EXPECT_EQ(seenHere, kRequests / 2);
    EXPECT_EQ(seenByPostedWork.load(), kRequests / 2);
}

// Requests made on another thread while this one autoreleases and drains as frames do: the
// main thread's pool is touched by the main thread alone.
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
            turnTheMainThread();
        }
    }
    maker.join();
    turnTheMainThread();
}

}  // namespace
}  // namespace audio
