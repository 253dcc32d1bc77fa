#include "host/audio/AudioSession.h"

#include <gtest/gtest.h>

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
    const std::thread::id thread = std::this_thread::get_id();

    void note(const std::string& what) {
        heard.push_back(what);
        allOnThisThread = allOnThisThread && std::this_thread::get_id() == thread;
    }
    void beginInterruption() override { note("session begins"); }
    void endInterruption() override { note("session ends"); }
    void audioPlayerBeginInterruption(AudioPlayer* player) override {
        note("player begins " + player->path());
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

}  // namespace
}  // namespace host
