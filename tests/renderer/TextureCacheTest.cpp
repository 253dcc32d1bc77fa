#include "engine/renderer/TextureCache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Console.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "tests/renderer/TextureFixture.h"
#include "tests/support/CleanExit.h"
#include "tests/support/ImageEncoders.h"
#include "tests/support/TempBundle.h"
#include "tests/support/WaitUntil.h"

namespace engine {
namespace {

// The identity the next engine object will get: every object made in between used one.
unsigned int nextObjectId() {
    struct Probe : Ref {};
    Probe probe;
    return probe.getObjectId() + 1;
}

class TextureCacheTest : public test::TextureFixture {
protected:
    void SetUp() override {
        TextureFixture::SetUp();
        cache = Director::getInstance()->getTextureCache();
        ASSERT_NE(cache, nullptr);
        writePng("Images/a.png", 2, 2);
        writePng("Images/b.png", 2, 2);
        bundle.writeFile("Images/bad.png", "not an image at all");
        FileUtils::getInstance()->addSearchPath("Images");
    }

    void writePng(const std::string& name, unsigned int width, unsigned int height) {
        test::writeWhitePng(bundle, name, width, height);
    }

    // Runs Scheduler ticks, as frames would, until done() holds; false only when the loader hangs.
    static bool tickUntil(const std::function<bool()>& done) {
        return waitUntil([&] {
            tick();
            return done();
        });
    }

    static void tick() { Director::getInstance()->getScheduler()->update(0); }

    // A named pipe among the images. The loader, opening it for a request, waits until the other
    // end is opened; so once pass() opens it, the loader has finished every request made before
    // the gate's. The loader then finds no file to read and decodes nothing.
    std::string makeGate(const std::string& name) {
        const std::string path = bundle.path("Images/" + name);
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    }

    static bool pass(const std::string& gate) {
        int fd = -1;
        const bool opened = waitUntil([&] {
            fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK);
            return fd >= 0;
        });
        if (fd >= 0) {
            close(fd);
        }
        return opened;
    }

    TextureCache* cache = nullptr;
};

TEST_F(TextureCacheTest, NamesOfOneFileShareOneTexture) {
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->addImage("Images/a.png"), texture);
    EXPECT_EQ(cache->addImage(bundle.path("Images/a.png")), texture);
    EXPECT_EQ(cache->getTextureForKey("a.png"), texture);
    EXPECT_EQ(cache->getTextureForKey(bundle.path("Images/a.png")), texture);
    // The map's reference only: addImage hands out nothing to release.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, FilesThatDoNotBecomeTexturesGiveNullAndStayOut) {
    writePng("Images/large.png", 16, 1);
    narrowGpuFacts({}, 8);
    for (const std::string& name : {std::string("missing.png"), std::string("bad.png"),
                                    bundle.path("Images/none.png"), std::string("large.png")}) {
        EXPECT_EQ(cache->addImage(name), nullptr) << name;
        EXPECT_EQ(cache->getTextureForKey(name), nullptr) << name;
    }
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, RemovingByARelativeNameReleasesTheTextureUnderItsFullPath) {
    Texture2D* texture = cache->addImage("Images/a.png");
    ASSERT_NE(texture, nullptr);
    texture->retain();
    cache->removeTextureForKey("a.png");
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();

    ASSERT_NE(cache->addImage("a.png"), nullptr);
    ASSERT_NE(cache->addImage("b.png"), nullptr);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, ImagesWithoutAFileAreKeptUnderTheirKey) {
    auto* image = new Image();
    const test::Bytes white(2 * 2 * 4, 255);
    ASSERT_TRUE(image->initWithRawData(white.data(), 16, 2, 2, 8));
    Texture2D* texture = cache->addImageWithKey(image, "/cc_2x2_white_image");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->addImageWithKey(nullptr, "/cc_2x2_white_image"), texture);
    EXPECT_EQ(cache->getTextureForKey("/cc_2x2_white_image"), texture);
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), 1u);

    EXPECT_EQ(cache->addImageWithKey(nullptr, "/nothing"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("/nothing"), nullptr);
    image->release();
}

TEST_F(TextureCacheTest, ListingShowsEachTextureAndTheTotal) {
    writePng("Images/big.png", 64, 64);
    Texture2D* texture = cache->addImage("big.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->dumpDebugInfo(),
              "\"" + bundle.path("Images/big.png") +
                  "\" rc=1 id=" + std::to_string(texture->getName()) +
                  " 64 x 64 @ 32 bpp => 16 KB\n"
                  "TextureCache dumpDebugInfo: 1 textures, for 16 KB (0.02 MB)\n");
}

TEST_F(TextureCacheTest, DirectorMakesANewCacheOnRestart) {
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    texture->retain();
    Director::getInstance()->restart();
    // The old cache and its hold on the texture are gone; a fresh, empty cache takes its place.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();
    TextureCache* fresh = Director::getInstance()->getTextureCache();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, ConsoleCommandListsAndFlushesTheCache) {
    ASSERT_NE(cache->addImage("a.png"), nullptr);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto received = [&]() {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    };
    Console* console = Director::getInstance()->getConsole();

    EXPECT_TRUE(console->runCommand(fds[0], "texture"));
    tick();
    EXPECT_EQ(received(), cache->dumpDebugInfo() + "> ");

    EXPECT_TRUE(console->runCommand(fds[0], "texture nonsense"));
    EXPECT_EQ(received(),
              "Unsupported argument: 'nonsense'. Supported arguments: 'flush' or nothing");

    EXPECT_TRUE(console->runCommand(fds[0], "texture flush"));
    tick();
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(TextureCacheTest, CachedFileCallsBackAtOnceAndStartsNothing) {
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    Texture2D* delivered = nullptr;
    const unsigned int before = nextObjectId();
    cache->addImageAsync("Images/a.png", [&](Texture2D* t) { delivered = t; });
    EXPECT_EQ(delivered, texture);
    // No timer for the poller, no image: nothing was made.
    EXPECT_EQ(nextObjectId(), before + 1);
}

TEST_F(TextureCacheTest, TwoRequestsForOneFileDecodeItOnce) {
    // One request alone: its timer, its image and its texture.
    Texture2D* single = nullptr;
    unsigned int before = nextObjectId();
    cache->addImageAsync("b.png", [&](Texture2D* t) { single = t; });
    ASSERT_TRUE(tickUntil([&] { return single != nullptr; }));
    const unsigned int madeForOne = nextObjectId() - before;

    std::vector<Texture2D*> delivered;
    before = nextObjectId();
    cache->addImageAsync("a.png", [&](Texture2D* t) { delivered.push_back(t); });
    cache->addImageAsync("Images/a.png", [&](Texture2D* t) { delivered.push_back(t); });
    ASSERT_TRUE(tickUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(nextObjectId() - before, madeForOne);

    ASSERT_NE(delivered[0], nullptr);
    EXPECT_EQ(delivered[1], delivered[0]);
    EXPECT_EQ(cache->getTextureForKey("a.png"), delivered[0]);
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(delivered[0]->getReferenceCount(), 1u);
}

TEST_F(TextureCacheTest, UndecodableFileCallsBackWithNullAndThePollerStops) {
    auto* own = new TextureCache();
    bool called = false;
    Texture2D* delivered = nullptr;
    own->addImageAsync("bad.png", [&](Texture2D* t) {
        called = true;
        delivered = t;
    });
    ASSERT_TRUE(tickUntil([&] { return called; }));
    EXPECT_EQ(delivered, nullptr);
    EXPECT_EQ(own->getTextureForKey("bad.png"), nullptr);
    // A poller left scheduled would now call into a cache that is gone.
    own->release();
    for (int i = 0; i < 3; ++i) {
        tick();
    }
}

TEST_F(TextureCacheTest, RestartingTheDirectorInsideACallbackLeavesTheNewCacheWorking) {
    bool restarted = false;
    cache->addImageAsync("a.png", [&](Texture2D* texture) {
        EXPECT_NE(texture, nullptr);
        // Destroys the cache that is delivering this very texture.
        Director::getInstance()->restart();
        restarted = true;
    });
    ASSERT_TRUE(tickUntil([&] { return restarted; }));
    for (int i = 0; i < 3; ++i) {
        tick();
    }

    TextureCache* fresh = Director::getInstance()->getTextureCache();
    ASSERT_NE(fresh, nullptr);
    Texture2D* delivered = nullptr;
    fresh->addImageAsync(bundle.path("Images/b.png"), [&](Texture2D* t) { delivered = t; });
    ASSERT_TRUE(tickUntil([&] { return delivered != nullptr; }));
    EXPECT_EQ(fresh->getTextureForKey(bundle.path("Images/b.png")), delivered);
}

// Whatever became of the poller or the loader before, a new request is delivered; the cache's own
// end then leaves no poller behind.
TEST_F(TextureCacheTest, ANewRequestIsDeliveredWhateverWasUnscheduledOrWaitedForBefore) {
    const struct {
        const char* name;
        // Makes a first request for a.png and does something to the cache around it.
        std::function<void(TextureCache*, int* firstCalls)> before;
        int firstCalls;
    } cases[] = {
        {"the loader waited for inside a callback",
         [](TextureCache* own, int* firstCalls) {
             own->addImageAsync("a.png", [own, firstCalls](Texture2D*) {
                 own->waitForQuit();
                 ++*firstCalls;
             });
             ASSERT_TRUE(tickUntil([&] { return *firstCalls == 1; }));
         },
         1},
        {"everything unscheduled while a load is pending",
         [](TextureCache* own, int* firstCalls) {
             own->addImageAsync("a.png", [firstCalls](Texture2D*) { ++*firstCalls; });
             Director::getInstance()->getScheduler()->unscheduleAll();
         },
         1},
        {"the loader waited for while a load is pending",
         [](TextureCache* own, int* firstCalls) {
             own->addImageAsync("a.png", [firstCalls](Texture2D*) { ++*firstCalls; });
             own->waitForQuit();
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* own = new TextureCache();
        int firstCalls = 0;
        c.before(own, &firstCalls);
        Texture2D* second = nullptr;
        own->addImageAsync("b.png", [&](Texture2D* t) { second = t; });
        EXPECT_TRUE(tickUntil([&] { return second != nullptr; }));
        for (int i = 0; i < 3; ++i) {
            tick();
        }
        EXPECT_EQ(firstCalls, c.firstCalls);
        EXPECT_EQ(own->getTextureForKey("b.png"), second);
        // A poller left scheduled would now call into a cache that is gone.
        own->release();
        for (int i = 0; i < 3; ++i) {
            tick();
        }
    }
}

// A request whose file the loader found cached, or already decoded for an earlier request, takes
// its texture from the map at delivery; when that texture was removed meanwhile, it still gets
// one of its own.
TEST_F(TextureCacheTest, ARequestThatWasToShareARemovedTextureGetsItsOwn) {
    const std::string before = makeGate("before.png");
    const std::string after = makeGate("after.png");
    const struct {
        const char* name;
        bool earlierRequest;  // else a synchronous load makes the file known
        std::function<void(TextureCache*)> remove;
    } cases[] = {
        {"earlier request, removed by key", true,
         [](TextureCache* own) { own->removeTextureForKey("b.png"); }},
        {"earlier request, all removed", true, [](TextureCache* own) { own->removeAllTextures(); }},
        {"synchronous load, removed by key", false,
         [](TextureCache* own) { own->removeTextureForKey("b.png"); }},
        {"synchronous load, all removed", false,
         [](TextureCache* own) { own->removeAllTextures(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* own = new TextureCache();
        // The loader waits at the first gate until the file is known one way or the other.
        own->addImageAsync(before, nullptr);
        int earlierCalls = 0;
        if (c.earlierRequest) {
            own->addImageAsync("b.png", [&](Texture2D*) { ++earlierCalls; });
        }
        bool delivered = false;
        Texture2D* texture = nullptr;
        own->addImageAsync("b.png", [&](Texture2D* t) {
            delivered = true;
            texture = t;
        });
        if (!c.earlierRequest) {
            ASSERT_NE(own->addImage("b.png"), nullptr);
        }
        own->addImageAsync(after, nullptr);
        ASSERT_TRUE(pass(before));
        // At the second gate, the request has been looked at, and was not decoded.
        ASSERT_TRUE(pass(after));
        if (c.earlierRequest) {
            ASSERT_TRUE(tickUntil([&] { return earlierCalls == 1; }));
        }
        c.remove(own);
        ASSERT_TRUE(tickUntil([&] { return delivered; }));
        EXPECT_NE(texture, nullptr);
        EXPECT_EQ(own->getTextureForKey("b.png"), texture);
        own->release();
    }
}

TEST_F(TextureCacheTest, RequestAndQuitCyclesNeverHang) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(120), [&] { return done; })) {
            std::fprintf(stderr, "the texture loader did not quit\n");
            std::abort();
        }
    });
    for (int i = 0; i < 1000; ++i) {
        auto* own = new TextureCache();
        own->addImageAsync(i % 2 == 0 ? "a.png" : "bad.png", nullptr);
        if (i % 3 == 0) {
            // Sometimes the loader is asleep again before it is told to quit.
            std::this_thread::yield();
        }
        own->waitForQuit();
        own->release();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    tick();
}

// The Director, and the cache with it, is not destroyed at exit: a loader still decoding then
// goes on while exit takes down what the process made (the bundle's folder among it), and must use
// none of it. The loader needs no GL, so the fresh runs make none.
TEST(TextureCacheExit, ALoaderDecodingWhileTheProcessExitsUsesNothingExitDestroys) {
    TempBundle bundle;
    expectCleanExits(
        {{"decoding", 4, [&bundle] {
              TextureCache* cache = Director::getInstance()->getTextureCache();
              // Written first, so that the loader has them all to do at exit.
              constexpr int kFiles = 40;
              bundle.writeFile("bad.png", "not an image at all");
              for (int i = 0; i < kFiles; ++i) {
                  test::writeWhitePng(bundle, std::to_string(i) + ".png", 256, 256);
              }
              bool first = false;
              cache->addImageAsync(bundle.path("0.png"), [&first](Texture2D*) { first = true; });
              for (int i = 1; i < kFiles; ++i) {
                  cache->addImageAsync(bundle.path(std::to_string(i) + ".png"), nullptr);
                  // Fails, with a log line.
                  cache->addImageAsync(bundle.path("bad.png"), nullptr);
              }
              // The process exits once the loader is at work.
              while (!first) {
                  Director::getInstance()->getScheduler()->update(0);
              }
          }}});
}

}  // namespace
}  // namespace engine
