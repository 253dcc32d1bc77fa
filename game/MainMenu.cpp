/*
 * Builds the first screen's nodes on a layer and wires up its buttons. init runs the base layer's
 * init, then setupGUI, and returns whatever keepScreenIfBuilt makes of the flag that buildScreen's
 * result sets. buildScreen adds the content layer, background, menu, title, best score line and
 * the creature inside a batch node, then prepares a four-frame animation that the play button runs
 * before moving to the game. A missing resource stops the build at that step and logs its name.
 * Menu music starts once the enter transition finishes, unless music is already playing.
 */
#include "game/MainMenu.h"

#include <cstdio>
#include <new>

#include "engine/actions/Animate.h"
#include "engine/core/Log.h"
#include "engine/io/UserDefault.h"
#include "engine/platform/ios/Application.h"
#include "engine/scene/Animation.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/GameConfig.h"
#include "game/SceneSwitch.h"
#include "game/ScreenLayout.h"
#include "game/SoundManager.h"
#include "game/SoundToggle.h"

namespace {

// Prefix of every log line this file writes, so failures name the screen they came from.
const char kScreen[] = "MainMenu";

// The shared click sound, played first in each button's callback before its press animation
// starts.
void playClick() {
    SoundManager::getInstance()->playEffect("btn_menu_click.mp3", false, 1.0f, 0.0f, 1.0f);
}

}  // namespace

// nothrow new gives null on allocation failure, and the && short-circuit keeps init from running
// on null; autoreleasedOrNull gets both the object and whether it is usable.
MainMenu* MainMenu::create() {
    MainMenu* layer = new (std::nothrow) MainMenu();
    return engine::autoreleasedOrNull(layer, layer != nullptr && layer->init());
}

MainMenu::~MainMenu() = default;

// buildScreen reads getContentSize, so the base layer must be initialised before setupGUI runs.
bool MainMenu::init() {
    if (!engine::LayerColor::init()) {
        return false;
    }
    setupGUI();
    return keepScreenIfBuilt(this, _screenBuilt);
}

void MainMenu::setupGUI() {
    _screenBuilt = buildScreen();
    if (!_screenBuilt) {
        engine::logMessage("%s: the menu screen cannot be built", kScreen);
    }
}

// Every position is an offset from the centre of the content size; on a 640x1136 layer the title
// sits at (320, 818) and the play button at (320, 398).
bool MainMenu::buildScreen() {
    const engine::Size size = getContentSize();
    const float w = size.width;
    const float h = size.height;
    _contentLayer = addContentLayer(this, size);
    if (_contentLayer == nullptr || !addBackground(_contentLayer, size)) {
        return false;
    }
    engine::Menu* menu = addScreenMenu(this, size);
    if (menu == nullptr) {
        return false;
    }

    engine::Sprite* title = engine::Sprite::create("tittle_GameName.png");
    if (title == nullptr) {
        logMissingResource(kScreen, "tittle_GameName.png");
        return false;
    }
    title->setPosition(engine::Vec2(w / 2, h / 2 + 250));
    _contentLayer->addChild(title, 5);
    if (!addBestScoreLine(_contentLayer, size, h / 2 + 140)) {
        return false;
    }

    // The frames from hole.plist must be in the cache before createWithSpriteFrameName and
    // getSpriteFrameByName can find them.
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile("hole.plist");
    engine::SpriteBatchNode* hole = engine::SpriteBatchNode::create("hole.png", 29);
    if (hole == nullptr) {
        logMissingResource(kScreen, "hole.png");
        return false;
    }
    _creature = engine::Sprite::createWithSpriteFrameName("hole2_01.png");
    if (_creature == nullptr) {
        logMissingResource(kScreen, "hole.plist", "frame hole2_01.png");
        return false;
    }
    hole->setPosition(engine::Vec2(w / 2, h / 2));
    _contentLayer->addChild(hole, 10);
    // As a child of the batch node, the creature is placed relative to the hole at the screen
    // centre.
    hole->addChild(_creature);

    engine::Vector<engine::SpriteFrame*> animationFrames;
    char name[100];
    // Looks up hole2_01.png through hole2_04.png (the %02d pads to two digits); if any one frame
    // is missing, the build fails.
    for (int i = 1; i <= 4; ++i) {
        std::snprintf(name, sizeof(name), "hole2_%02d.png", i);
        engine::SpriteFrame* frame = frames->getSpriteFrameByName(name);
        if (frame == nullptr) {
            logMissingResource(kScreen, "hole.plist", std::string("frame ") + name);
            return false;
        }
        animationFrames.pushBack(frame);
    }
    // Four frames at 0.03 s each, played once, so the animation lasts 0.12 s.
    engine::Animation* animation =
        engine::Animation::createWithSpriteFrames(animationFrames, 0.03f, 1);
    // The RefPtr keeps the Animate alive until a press runs it; when the animation is null the
    // pointer stays empty and the build fails.
    _creatureAnimation = animation != nullptr ? engine::Animate::create(animation) : nullptr;
    if (!_creatureAnimation) {
        return false;
    }

    // The toggle is given playMenuMusic as its callback.
    if (addSoundToggle(menu, engine::Vec2(w / 2 - 110, h / 2 - 100), this,
                       [this]() { playMenuMusic(); }) == nullptr) {
        return false;
    }
    engine::MenuItemImage* play = addButton(
        menu, "btn_play.png", engine::Vec2(w / 2, h / 2 - 170), [this](engine::Ref* sender) {
            playClick();
            // Every press reuses the same stored Animate, and the move to the game happens only
            // after the button's own animation ends.
            _creature->runAction(_creatureAnimation.get());
            animateButton(static_cast<engine::MenuItem*>(sender), [](engine::Ref*) { goToGame(); });
        });
    engine::MenuItemImage* social =
        addButton(menu, "btn_facebook.png", engine::Vec2(w / 2 - 110, h / 2 - 250),
                  [this](engine::Ref* sender) {
                      playClick();
                      // The link opens only after the press animation ends.
                      animateButton(static_cast<engine::MenuItem*>(sender), [](engine::Ref*) {
                          engine::Application::getInstance()->openURL(kSocialPageUrl);
                      });
                  });
    if (play == nullptr || social == nullptr) {
        return false;
    }
    // Read, as the shipped game does; nothing depends on it.
    engine::UserDefault::getInstance()->getBoolForKey("debug", false);
    return true;
}

// Checking first means repeat calls don't restart a track that is already playing.
void MainMenu::playMenuMusic() {
    SoundManager* sound = SoundManager::getInstance();
    if (sound->isMusicPlaying()) {
        return;
    }
    sound->playMusic("bg_menu_main.mp3", true);
}

// Music is started before the call is handed on to the Node base.
void MainMenu::onEnterTransitionDidFinish() {
    playMenuMusic();
    engine::Node::onEnterTransitionDidFinish();
}
