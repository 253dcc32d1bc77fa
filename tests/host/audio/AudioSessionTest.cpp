#include "host/audio/AudioSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/app/RunLoop.h"
#include "host/audio/AudioPlayer.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"

namespace host {
namespace {

/// Notes on which thread each interruption call arrives, and for which player.
struct Listener : AudioSessionDelegate, AudioPlayerDelegate {
    std::vector<std::string> heard;
    bool allOnThisThread = true;
    /// Called once a player has heard that an interruption begins.
    std::function<void()> onPlayerBegins;
    const std::thread::id thread = std::this_thread::get_id();

    void note(const std::string& what) {
        heard.push_back(what);
        allOnThisThread = allOnThisThread && std::this_thread::get_id() == thread;
    }
    void beginInterruption() override { note("session begins"); }
    void endInterruption() override { note("session ends"); }
    void audioPlayerBeginInterruption(AudioPlayer* player) override {
        note("player begins " + player->path());
        if (onPlayerBegins) {
            onPlayerBegins();
        }
    }
    void audioPlayerEndInterruption(AudioPlayer* player) override {
        note("player ends " + player->path());
    }
};

TEST(AudioSession, InterruptionsFromAnotherThreadReachPlayersAndDelegatesOnTheMainThread) {
    SoundGuard soundGuard;
    TempBundle bundle;
    writeTone(bundle.path("kept.wav"), SoundFileKind::Wav16, 2.0);
    writeTone(bundle.path("deleted.wav"), SoundFileKind::Wav16, 2.0);
    AudioSession& session = AudioSession::sharedInstance();
    Listener listener;
    session.setDelegate(&listener);
    std::unique_ptr<AudioPlayer> kept = AudioPlayer::create(bundle.path("kept.wav"), nullptr);
    std::unique_ptr<AudioPlayer> deleted = AudioPlayer::create(bundle.path("deleted.wav"), nullptr);
    ASSERT_TRUE(kept && deleted);
    for (AudioPlayer* player : {kept.get(), deleted.get()}) {
        player->setDelegate(&listener);
        player->play();
    }

    // The platform's thread delivers the interruption while this thread deletes a player; the
    // players and delegates hear of it here, at the next refresh, the deleted player not at all.
    std::thread platform([&] { session.beginInterruption(); });
    deleted.reset();
    platform.join();
    EXPECT_TRUE(kept->isPlaying());
    EXPECT_TRUE(listener.heard.empty());
    RunLoop::main().runRefreshes(1);
    EXPECT_FALSE(kept->isPlaying());
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"player begins " + bundle.path("kept.wav"),
                                                        "session begins"}));

    std::thread([&] { session.endInterruption(); }).join();
    RunLoop::main().runRefreshes(1);
    EXPECT_EQ(listener.heard.size(), 4u);
    EXPECT_EQ(listener.heard.back(), "player ends " + bundle.path("kept.wav"));
    EXPECT_TRUE(listener.allOnThisThread);

    // Delivered on the main thread, an interruption takes effect at once.
    kept->play();
    session.beginInterruption();
    EXPECT_FALSE(kept->isPlaying());
    session.endInterruption();
    EXPECT_EQ(listener.heard.size(), 8u);
    session.setDelegate(nullptr);
    kept->setDelegate(nullptr);
}

// Whatever thread asks, and whenever the main thread's refreshes come, an interruption's begin and
// end arrive in the order they were asked for: an end asked for here never overtakes a begin
// another thread asked for first and that still waits for the main thread, and an end asked for
// while a begin is delivered follows that begin.
TEST(AudioSession, InterruptionsArriveInTheOrderTheyWereAskedForWhateverTheThread) {
    SoundGuard soundGuard;
    TempBundle bundle;
    writeTone(bundle.path("song.wav"), SoundFileKind::Wav16, 2.0);
    AudioSession& session = AudioSession::sharedInstance();
    Listener listener;
    session.setDelegate(&listener);
    std::unique_ptr<AudioPlayer> player = AudioPlayer::create(bundle.path("song.wav"), nullptr);
    ASSERT_TRUE(player);
    player->setDelegate(&listener);
    const auto onAnotherThread = [](void (AudioSession::*call)()) {
        return [call] { std::thread([call] { (AudioSession::sharedInstance().*call)(); }).join(); };
    };
    const auto onThisThread = [](void (AudioSession::*call)()) {
        return [call] { (AudioSession::sharedInstance().*call)(); };
    };
    const struct {
        const char* what;
        std::function<void()> begin;
        std::function<void()> end;
        bool endAskedByThePlayersDelegate;
    } cases[] = {
        {"begun on another thread, ended on this one",
         onAnotherThread(&AudioSession::beginInterruption),
         onThisThread(&AudioSession::endInterruption), false},
        {"begun on this thread, ended on another", onThisThread(&AudioSession::beginInterruption),
         onAnotherThread(&AudioSession::endInterruption), false},
        {"both on other threads", onAnotherThread(&AudioSession::beginInterruption),
         onAnotherThread(&AudioSession::endInterruption), false},
        {"ended by the player's delegate while the begin is delivered",
         onThisThread(&AudioSession::beginInterruption), nullptr, true},
    };
    const std::string song = bundle.path("song.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        listener.heard.clear();
        listener.onPlayerBegins = nullptr;
        if (c.endAskedByThePlayersDelegate) {
            listener.onPlayerBegins = [&] {
                listener.onPlayerBegins = nullptr;
                session.endInterruption();
            };
        }
        player->play();
        c.begin();
        if (c.end) {
            c.end();
        }
        RunLoop::main().runRefreshes(2);
        EXPECT_EQ(listener.heard,
                  (std::vector<std::string>{"player begins " + song, "session begins",
                                            "session ends", "player ends " + song}));
        EXPECT_FALSE(player->isPlaying());
    }
    EXPECT_TRUE(listener.allOnThisThread);
    session.setDelegate(nullptr);
    player->setDelegate(nullptr);
}

// The platform's thread asks for interruptions while the main thread runs its refreshes: the
// delegate hears every one, in turn, on the main thread.
TEST(AudioSession, InterruptionsAskedForWhileTheMainThreadDeliversArriveInTurn) {
    SoundGuard soundGuard;
    AudioSession& session = AudioSession::sharedInstance();
    Listener listener;
    session.setDelegate(&listener);
    constexpr int kInterruptions = 200;
    std::atomic<bool> asked{false};
    std::thread platform([&] {
        for (int i = 0; i < kInterruptions; ++i) {
            session.beginInterruption();
            session.endInterruption();
        }
        asked.store(true);
    });
    while (!asked.load()) {
        RunLoop::main().runRefreshes(1);
    }
    platform.join();
    RunLoop::main().runRefreshes(1);
    session.setDelegate(nullptr);
    ASSERT_EQ(listener.heard.size(), 2u * kInterruptions);
    for (std::size_t i = 0; i < listener.heard.size(); ++i) {
        EXPECT_EQ(listener.heard[i], i % 2 == 0 ? "session begins" : "session ends") << i;
    }
    EXPECT_TRUE(listener.allOnThisThread);
}

}  // namespace
}  // namespace host
