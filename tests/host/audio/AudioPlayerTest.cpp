#include "host/audio/AudioPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "host/audio/AudioDevice.h"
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

// Two threads close a playing player at once: each close returns only once the stream has ended
// and the player has let go of its output, whichever close came first. So the first to return
// finds the output the player played on free: once the test lets go of its own hold, no output
// rendered on request is left in place.
TEST(AudioPlayer, ClosedFromTwoThreadsAtOnceEachCloseReturnsOnceTheOutputIsLetGo) {
    SoundGuard soundGuard;
    TempBundle bundle;
    writeTone(bundle.path("song.wav"), SoundFileKind::Wav16, 2.0);
    constexpr int kRounds = 20;
    int outputStillHeld = 0;
    for (int round = 0; round < kRounds; ++round) {
        AudioDevice* output = AudioDevice::openRenderedOnRequest();
        ASSERT_NE(output, nullptr);
        std::unique_ptr<AudioPlayer> player = AudioPlayer::create(bundle.path("song.wav"), nullptr);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->play());
        std::atomic<int> ready{0};
        std::atomic<int> returned{0};
        bool outputFree = false;
        const auto close = [&] {
            ++ready;
            while (ready.load() < 2) {
                std::this_thread::yield();
            }
            player->close();
            if (returned.fetch_add(1) == 0) {
                output->close();
                AudioDevice* again = AudioDevice::openRenderedOnRequest();
                outputFree = again != nullptr;
                if (again) {
                    again->close();
                }
            }
        };
        std::thread first(close);
        std::thread second(close);
        first.join();
        second.join();
        outputStillHeld += outputFree ? 0 : 1;
    }
    EXPECT_EQ(outputStillHeld, 0) << "of " << kRounds << " rounds";
}

}  // namespace
}  // namespace host
