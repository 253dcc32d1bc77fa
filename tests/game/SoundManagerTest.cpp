/*
 * Runs SoundManager against the real audio facade and settings store. It checks how the stored
 * musicON and effectON switches gate playback and how volumes are saved. SoundGuard and TempBundle
 * are held for each whole test body, and the bundle holds the generated sound files.
 */
#include "game/SoundManager.h"

#include <gtest/gtest.h>

#include "engine/audio/ios/SimpleAudioEngine.h"
#include "engine/io/UserDefault.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"

namespace {

// The real facade with OpenAL's null output; the switches as the sound buttons leave them.
TEST(startup_SoundManager, SwitchesGateStartingSoundButNeverPausingOrStopping) {
    SoundGuard soundGuard;
    TempBundle bundle;
    writeTone(bundle.path("music.mp3"), host::SoundFileKind::Mp3, 2.0);
    writeTone(bundle.path("click.wav"), host::SoundFileKind::Wav16, 0.2);
    audio::SimpleAudioEngine* facade = audio::SimpleAudioEngine::getInstance();
    SoundManager* sound = SoundManager::getInstance();
    engine::UserDefault* defaults = engine::UserDefault::getInstance();

    // A switch never written counts as off.
    sound->playMusic("music.mp3", true);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    // A gated effect returns 0xFFFFFFFF instead of a playing id.
    EXPECT_EQ(sound->playEffect("click.wav", false, 1.0f, 0.0f, 1.0f), 0xFFFFFFFFu);

    // Each pass sets both switches, then checks that music and effects start only when they are
    // on.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        defaults->setBoolForKey("musicON", on);
        defaults->setBoolForKey("effectON", on);

        sound->playMusic("music.mp3", true);
        EXPECT_EQ(facade->isBackgroundMusicPlaying(), on);
        EXPECT_EQ(sound->isMusicPlaying(), on);
        const unsigned int effect = sound->playEffect("click.wav", false, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(effect == 0xFFFFFFFFu, !on);

        // Music started while the switch was on stays under pause and stop whatever it says now.
        defaults->setBoolForKey("musicON", true);
        sound->playMusic("music.mp3", true);
        defaults->setBoolForKey("musicON", on);
        // Pause and stop act whatever the switch says. Resume brings the music back only while the
        // switch is on, so with it off the music stays silent.
        sound->pauseMusic();
        EXPECT_FALSE(facade->isBackgroundMusicPlaying());
        sound->resumeMusic();
        EXPECT_EQ(facade->isBackgroundMusicPlaying(), on);
        sound->stopMusic();
        EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    }
}

TEST(startup_SoundManager, VolumesAreStoredAndHandedToTheFacade) {
    SoundGuard soundGuard;
    TempBundle bundle;
    audio::SimpleAudioEngine* facade = audio::SimpleAudioEngine::getInstance();
    SoundManager::getInstance()->setMusicVolume(0.4f);
    SoundManager::getInstance()->setEffectsVolume(0.6f);
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    // Each setter writes its value under its own key in the settings store and also hands it to
    // the facade.
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("musicVolume"), 0.4f);
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("effectsVolume"), 0.6f);
    EXPECT_FLOAT_EQ(facade->getBackgroundMusicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(facade->getEffectsVolume(), 0.6f);
}

}  // namespace
