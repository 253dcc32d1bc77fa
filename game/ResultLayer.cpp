/*
 * Builds and runs the screen shown after a run. create makes the layer and calls init, which
 * builds the screen from the shared layout helpers; if any piece fails, init strips what was added
 * and fails. The run's score is read once, from the stored "score" value, while the screen is
 * built. The buttons' actions go to the platform services and the scene switch. The screen's music
 * starts only once the entering transition is over.
 */
#include "game/ResultLayer.h"

#include <functional>
#include <new>

#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "game/PlatformServices.h"
#include "game/SceneSwitch.h"
#include "game/ScreenLayout.h"
#include "game/SoundManager.h"
#include "game/SoundToggle.h"

namespace {

const char kScreen[] = "ResultLayer";

}  // namespace

ResultLayer* ResultLayer::create() {
    ResultLayer* layer = new (std::nothrow) ResultLayer();
    return engine::autoreleasedOrNull(layer, layer != nullptr && layer->init());
}

bool ResultLayer::init() {
    if (!engine::LayerColor::init()) {
        return false;
    }
    setupGUI();
    // setupGUI has already logged a failed build. keepScreenIfBuilt then removes the partial
    // children and init answers false, so create gives null.
    return keepScreenIfBuilt(this, _screenBuilt);
}

void ResultLayer::setupGUI() {
    _screenBuilt = buildScreen();
    if (!_screenBuilt) {
        engine::logMessage("%s: the result screen cannot be built", kScreen);
    }
}

bool ResultLayer::buildScreen() {
    _visibleSize = getContentSize();
    const float w = _visibleSize.width;
    const float h = _visibleSize.height;
    _contentLayer = addContentLayer(this, _visibleSize);
    if (_contentLayer == nullptr || !addBackground(_contentLayer, _visibleSize)) {
        return false;
    }
    engine::Menu* menu = addScreenMenu(this, _visibleSize);
    if (menu == nullptr) {
        return false;
    }

    engine::Sprite* title = engine::Sprite::create("tittle_GameOver.png");
    engine::Sprite* board = engine::Sprite::create("counter_backing.png");
    if (title == nullptr || board == nullptr) {
        logMissingResource(kScreen,
                           title == nullptr ? "tittle_GameOver.png" : "counter_backing.png");
        return false;
    }
    title->setPosition(engine::Vec2(w / 2, h / 2 + 250));
    _contentLayer->addChild(title, 5);
    board->setPosition(engine::Vec2(w / 2, h / 2));
    _contentLayer->addChild(board, 10);
    // Read once here. The share button's action captures this value, not the value stored when the
    // button is tapped.
    const int score = engine::UserDefault::getInstance()->getIntegerForKey("score", 0);
    if (addBoardScore(board, score, w) == nullptr ||
        !addBestScoreLine(_contentLayer, _visibleSize, h / 2 + 160)) {
        return false;
    }

    if (addSoundToggle(menu, engine::Vec2(w / 2 - 200, h / 2 - 150), this,
                       [this]() { playResultMusic(); }) == nullptr) {
        return false;
    }
    // Each of these clicks, bounces, and acts when the bounce is over.
    auto button = [this, menu](const char* image, const engine::Vec2& position,
                               std::function<void()> action) {
        // The click sound plays at the tap, but the action runs only from animateButton's
        // finishing callback, so the bounce plays before the screen acts.
        return addButton(menu, image, position, [this, action](engine::Ref* sender) {
            SoundManager::getInstance()->playEffect("btn_menu_click.mp3", false, 1.0f, 0.0f, 1.0f);
            animateButton(static_cast<engine::MenuItem*>(sender),
                          [action](engine::Ref*) { action(); });
        });
    };
    // The && chain stops at the first button that cannot be made, so the later buttons are not
    // added and the screen fails. On a 640 by 960 screen, retry sits at (320, 260).
    const bool built =
        button("btn_ratings.png", engine::Vec2(w / 2 - 110, h / 2 - 150),
               []() { showLeaderboard(0); }) != nullptr &&
        button("btn_retry.png", engine::Vec2(w / 2, h / 2 - 220), []() { goToGame(); }) !=
            nullptr &&
        button("btn_rate_game.png", engine::Vec2(w / 2 + 110, h / 2 - 150), []() { rateApp(); }) !=
            nullptr &&
        button("btn_share.png", engine::Vec2(w / 2 - 110, h / 2 - 300), [score]() {
            // The picture's full path is resolved when the button is tapped, not when the screen
            // is built.
            shareScore(score, engine::FileUtils::getInstance()->resolveFullPath("candy.png"));
        }) != nullptr;
    return built;
}

void ResultLayer::playResultMusic() {
    SoundManager* sound = SoundManager::getInstance();
    // Stopping first makes the track start again from its beginning, even when it is already
    // playing.
    if (sound->isMusicPlaying()) {
        sound->stopMusic();
    }
    sound->playMusic("bg_menu_result.mp3", true);
}

void ResultLayer::onEnterTransitionDidFinish() {
    playResultMusic();
    engine::Node::onEnterTransitionDidFinish();
}
