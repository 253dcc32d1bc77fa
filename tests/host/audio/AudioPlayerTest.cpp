#include "host/audio/AudioPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"
#include "tests/support/Threads.h"
#include "tests/support/WaitUntil.h"

namespace host {
namespace {

// One thread closes a playing player while this one goes on controlling it: once the close has
// returned, the streaming thread and the context are gone, and the player stays silent whatever
// it is told.
TEST(AudioPlayer, ClosedOnAnotherThreadWhileControlledHereItFallsSilentForGood) {
    SoundGuard soundGuard;
    TempBundle bundle;
    writeTone(bundle.path("song.wav"), SoundFileKind::Wav16, 2.0);
    const long threadsBefore = threadsInProcess();
    std::unique_ptr<AudioPlayer> player = AudioPlayer::create(bundle.path("song.wav"), nullptr);
    ASSERT_NE(player, nullptr);
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 0.05; }));
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        player->close();
        closed.store(true);
    });
    for (int turn = 0; !closed.load() || turn < 100; ++turn) {
        player->pause();
        player->play();
        player->setVolume(turn % 2 == 0 ? 0.5f : 1.0f);
        player->setCurrentTime(0.1);
        player->isPlaying();
        player->currentTime();
    }
    closer.join();
    EXPECT_FALSE(player->play());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_LE(threadsInProcess(), threadsBefore);
    player.reset();
}

}  // namespace
}  // namespace host
