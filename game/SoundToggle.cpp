/*
 * Builds and drives a menu's sound button. The button's tag holds its state (1 on, 0 off) and is
 * seeded from "musicON" when the button is made. Each press flips the tag, writes both switches,
 * swaps the images and then pauses, resumes or starts music through SoundManager. The press
 * callback captures the screen pointer and a copy of the music starter, so the screen must outlive
 * the button.
 */
#include "game/SoundToggle.h"

#include "engine/io/UserDefault.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "game/CommonLayer.h"
#include "game/ScreenLayout.h"
#include "game/SoundManager.h"

namespace {

const char kSoundOn[] = "btn_soundON.png";
const char kSoundOff[] = "btn_soundOFF.png";

// One sprite per image state is made from the same file. If either fails to load, neither image is
// replaced, so the button keeps its old picture even though the tag and the switches have already
// flipped.
void showImage(engine::MenuItemImage* toggle, const char* file) {
    engine::Sprite* normal = engine::Sprite::create(file);
    engine::Sprite* selected = engine::Sprite::create(file);
    if (normal == nullptr || selected == nullptr) {
        logMissingResource("sound toggle", file);
        return;
    }
    toggle->setNormalImage(normal);
    toggle->setSelectedImage(selected);
}

}  // namespace

engine::MenuItemImage* addSoundToggle(engine::Menu* menu, const engine::Vec2& position,
                                      CommonLayer* screen,
                                      const std::function<void()>& startScreenMusic) {
    // Only "musicON" decides the starting state; "effectON" is not read here, though every press
    // later sets both keys to the same value.
    const bool on = engine::UserDefault::getInstance()->getBoolForKey("musicON", false);
    const char* image = on ? kSoundOn : kSoundOff;
    engine::MenuItemImage* toggle = engine::MenuItemImage::create(
        image, image, [screen, startScreenMusic](engine::Ref* sender) {
            toggleSound(static_cast<engine::MenuItemImage*>(sender), screen, startScreenMusic);
        });
    // An item that was made but has no normal image also counts as a failed load.
    if (toggle == nullptr || toggle->getNormalImage() == nullptr) {
        logMissingResource("sound toggle", image);
        return nullptr;
    }
    toggle->setTag(on ? 1 : 0);
    toggle->setPosition(position);
    menu->addChild(toggle);
    return toggle;
}

void toggleSound(engine::MenuItemImage* toggle, CommonLayer* screen,
                 const std::function<void()>& startScreenMusic) {
    const int old = toggle->getTag();
    // Any tag other than 1 counts as off, so the press turns the sound on.
    const int now = old == 1 ? 0 : 1;
    toggle->setTag(now);
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    defaults->setBoolForKey("musicON", now == 1);
    defaults->flush();
    defaults->setBoolForKey("effectON", now == 1);
    defaults->flush();
    SoundManager* sound = SoundManager::getInstance();
    if (old == 1) {
        showImage(toggle, kSoundOff);
        // Pausing rather than stopping keeps the track's place, so a later press can resume it.
        sound->pauseMusic();
    } else {
        showImage(toggle, kSoundOn);
        // The switches are already written as on, so playEffect's "effectON" check passes and the
        // click sounds.
        sound->playEffect("btn_menu_click.mp3", false, 1.0f, 0.0f, 1.0f);
        // When the engine reports music playing, it is resumed; otherwise the screen's own
        // callback starts its music.
        if (sound->isMusicPlaying()) {
            sound->resumeMusic();
        } else {
            startScreenMusic();
        }
    }
    screen->animateButton(toggle, nullptr);
}
