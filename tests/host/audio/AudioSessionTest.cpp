/*
 * Checks that audio session interruptions, whichever thread asks for them, reach the session's
 * delegate and the players' delegates on the thread that runs the main run loop's refreshes, in
 * the order asked, and only to receivers that still exist at each call. Listener records each call
 * as text and watches which thread it arrives on. Each test writes tone files into a temporary
 * bundle, plays players on them, asks the shared session for interruptions, and then compares the
 * recorded calls with the order it expects. The session is one shared instance, so each test
 * clears the delegates it set before its local listeners go away.
 */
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
    // Every call in arrival order, so a test can compare the whole sequence at once.
    std::vector<std::string> heard;
    // Stays true only while every note comes on the thread that built the Listener; a single call
    // from elsewhere makes it false for the rest of the test.
    bool allOnThisThread = true;
    /// Called once a player has heard that an interruption begins.
    std::function<void()> onPlayerBegins;
    // Captured at construction, so it is the test's own thread, the one that runs RunLoop::main()
    // refreshes.
    const std::thread::id thread = std::this_thread::get_id();

    void note(const std::string& what) {
        heard.push_back(what);
        allOnThisThread = allOnThisThread && std::this_thread::get_id() == thread;
    }
    void beginInterruption() override { note("session begins"); }
    void endInterruption() override { note("session ends"); }
    // The path tells the two players apart. onPlayerBegins runs after the note, so anything it
    // triggers is recorded after "player begins".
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
        // Both players play, so the interruption has something to pause and each has a delegate to
        // call.
        player->play();
    }

    // The platform's thread delivers the interruption while this thread deletes a player; the
    // players and delegates hear of it here, at the next refresh, the deleted player not at all.
    std::thread platform([&] { session.beginInterruption(); });
    // Deleting a player races with the platform thread's begin; the deleted player must never be
    // heard.
    deleted.reset();
    platform.join();
    // The request from another thread has only been queued, so nothing has paused or been heard
    // before a refresh.
    EXPECT_TRUE(kept->isPlaying());
    EXPECT_TRUE(listener.heard.empty());
    // One refresh delivers the begin: the player hears it first, then the session's delegate.
    RunLoop::main().runRefreshes(1);
    EXPECT_FALSE(kept->isPlaying());
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"player begins " + bundle.path("kept.wav"),
                                                        "session begins"}));

    // Joined before the refresh, so the end is queued. The refresh adds two calls (4 in all), and
    // the last is the player's, so ends reach the session before the players.
    std::thread([&] { session.endInterruption(); }).join();
    RunLoop::main().runRefreshes(1);
    EXPECT_EQ(listener.heard.size(), 4u);
    EXPECT_EQ(listener.heard.back(), "player ends " + bundle.path("kept.wav"));
    EXPECT_TRUE(listener.allOnThisThread);

    // Delivered on the main thread, an interruption takes effect at once.
    kept->play();
    // Asked on the main thread, the begin pauses the player at once, with no refresh; the begin
    // and end add four more calls, 8 in all.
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
    // Wraps a session member call so that it runs on a new thread, joined before returning; only
    // the asking is on another thread, and delivery still waits for a refresh.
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
        // In the last case no end is asked from outside: the player's delegate asks for it while
        // the begin is delivered, and clears itself first so it fires on the first begin only.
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
        // Two refreshes leave room for a begin and an end that are delivered at different
        // refreshes.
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
    // Refreshes run while the platform thread is still asking, so requests keep arriving in the
    // middle of delivery.
    while (!asked.load()) {
        RunLoop::main().runRefreshes(1);
    }
    platform.join();
    // One last refresh delivers whatever was asked after the previous one.
    RunLoop::main().runRefreshes(1);
    session.setDelegate(nullptr);
    // 200 begin and end pairs give 400 calls, with begins at even indices and ends at odd ones.
    ASSERT_EQ(listener.heard.size(), 2u * kInterruptions);
    for (std::size_t i = 0; i < listener.heard.size(); ++i) {
        EXPECT_EQ(listener.heard[i], i % 2 == 0 ? "session begins" : "session ends") << i;
    }
    EXPECT_TRUE(listener.allOnThisThread);
}

// A delegate's call may end, replace or delete what the session calls after it: the session's
// delegate, another player, another player's delegate. Each call reaches only what is there when
// it is made, whichever thread asked for the interruption, and a delegate set while the begin is
// delivered hears that it begins once, in place of the one it replaced.
TEST(AudioSession, EachInterruptionCallReachesOnlyWhatIsThereWhenItIsMade) {
    SoundGuard soundGuard;
    TempBundle bundle;
    writeTone(bundle.path("first.wav"), SoundFileKind::Wav16, 2.0);
    writeTone(bundle.path("second.wav"), SoundFileKind::Wav16, 2.0);
    AudioSession& session = AudioSession::sharedInstance();
    // The session's delegate, a replacement for it, and two playing players with a delegate each.
    struct Scene {
        std::vector<std::string> heard;
        std::unique_ptr<NamedInterruptionListener> delegate =
            std::make_unique<NamedInterruptionListener>("session", heard);
        std::unique_ptr<NamedInterruptionListener> replacement =
            std::make_unique<NamedInterruptionListener>("replacement", heard);
        std::unique_ptr<NamedInterruptionListener> first =
            std::make_unique<NamedInterruptionListener>("first", heard);
        std::unique_ptr<NamedInterruptionListener> second =
            std::make_unique<NamedInterruptionListener>("second", heard);
        std::unique_ptr<AudioPlayer> firstPlayer;
        std::unique_ptr<AudioPlayer> secondPlayer;
    };
    const auto replaceTheDelegate = [](Scene& scene) {
        AudioSession::sharedInstance().setDelegate(scene.replacement.get());
    };
    // The players begin first, then the delegate in place at that moment. The replaced delegate
    // hears nothing, and the replacement hears both begin and end.
    const std::vector<std::string> replaced{"first begins",       "second begins",
                                            "replacement begins", "replacement ends",
                                            "first ends",         "second ends"};
    const std::vector<std::string> untouched{"first begins", "second begins", "session begins",
                                             "session ends", "first ends",    "second ends"};
    const struct {
        const char* what;
        std::function<void(Scene&)> arrange;
        std::vector<std::string> expected;
        bool endAskedForByTheFirstPlayersDelegate = false;
    } cases[] = {
        {"a player's delegate ends the session's delegate as the interruption begins",
         [](Scene& scene) {
             // The delegate is cleared before it is deleted, so no session call reaches it; the
             // expected log has no session entries.
             scene.first->onBegins = [&scene] {
                 AudioSession::sharedInstance().setDelegate(nullptr);
                 scene.delegate.reset();
             };
         },
         {"first begins", "second begins", "first ends", "second ends"}},
        {"a player's delegate replaces the session's delegate and deletes it",
         [&](Scene& scene) {
             scene.first->onBegins = [&] {
                 replaceTheDelegate(scene);
                 scene.delegate.reset();
             };
         },
         replaced},
        {"a player's delegate replaces the session's delegate",
         [&](Scene& scene) { scene.first->onBegins = [&] { replaceTheDelegate(scene); }; },
         replaced},
        {"another thread replaces the session's delegate while a player's delegate is called",
         [&](Scene& scene) {
             // The join inside the callback means the test can only go on if setDelegate from
             // another thread returns while this delivery is still under way.
             scene.first->onBegins = [&] {
                 std::thread([&] { replaceTheDelegate(scene); }).join();
             };
         },
         replaced},
        {"a player's delegate deletes the other player and its delegate",
         [](Scene& scene) {
             // Deleting the second player inside the first's begin means the second hears neither
             // begin nor end.
             scene.first->onBegins = [&scene] {
                 scene.secondPlayer.reset();
                 scene.second.reset();
             };
         },
         {"first begins", "session begins", "session ends", "first ends"}},
        {"a player's delegate asks for the interruption's end",
         [](Scene& scene) {
             // This case sets endAskedForByTheFirstPlayersDelegate, so the loop below does not ask
             // for a second end.
             scene.first->onBegins = [] { AudioSession::sharedInstance().endInterruption(); };
         },
         untouched, true},
        {"the session's delegate deletes a player and its delegate as the interruption ends",
         [](Scene& scene) {
             // The session's end comes before the players' ends, so deleting the first player here
             // removes only "first ends".
             scene.delegate->onEnds = [&scene] {
                 scene.firstPlayer.reset();
                 scene.first.reset();
             };
         },
         {"first begins", "second begins", "session begins", "session ends", "second ends"}},
        {"a player's delegate replaces the session's delegate as the interruption ends",
         [&](Scene& scene) { scene.first->onEnds = [&] { replaceTheDelegate(scene); }; },
         untouched},
    };
    // Each case runs with the requests asked on this thread and again on another thread.
    for (const bool platformAsks : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (platformAsks ? ", asked on another thread" : ""));
            Scene scene;
            scene.firstPlayer = AudioPlayer::create(bundle.path("first.wav"), nullptr);
            scene.secondPlayer = AudioPlayer::create(bundle.path("second.wav"), nullptr);
            ASSERT_TRUE(scene.firstPlayer && scene.secondPlayer);
            scene.firstPlayer->setDelegate(scene.first.get());
            scene.secondPlayer->setDelegate(scene.second.get());
            scene.firstPlayer->play();
            scene.secondPlayer->play();
            session.setDelegate(scene.delegate.get());
            c.arrange(scene);

            // scene.heard is checked with no refresh in between, so both calls have been delivered
            // by the time askTheSession returns, on either path.
            askTheSession(&AudioSession::beginInterruption, platformAsks);
            if (!c.endAskedForByTheFirstPlayersDelegate) {
                askTheSession(&AudioSession::endInterruption, platformAsks);
            }
            EXPECT_EQ(scene.heard, c.expected);
            // Cleared before Scene's listeners are destroyed at the end of this iteration.
            session.setDelegate(nullptr);
        }
    }
}

}  // namespace
}  // namespace host
