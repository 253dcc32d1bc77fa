/*
 * Builds the common parts of the game's screens and loads their files ahead of time. Each helper
 * that cannot load a file reports it through logMissingResource, which logs it and keeps a
 * description the player can act on until takeResourceFault collects it. preloadScreenFiles runs
 * over the pictures, the particle list and the font, so a file that does not load is found before
 * a screen needs it. keepScreenIfBuilt closes a screen's init and strips a half-built screen.
 */
#include "game/ScreenLayout.h"

#include <fstream>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/math/Types.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/FontDefinition.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"

const char kGameFont[] = "Comfortaa-Bold.ttf";
const char kPollenList[] = "pollen.plist";

namespace {

/// The pictures the three screens are built from, the creature's sprite sheet among them.
const char* const kScreenPictures[] = {
    "background_main.png", "tittle_GameName.png", "btn_play.png",  "btn_facebook.png",
    "btn_soundON.png",     "btn_soundOFF.png",    "hole.png",      "btn_pause.png",
    "frame.png",           "candy.png",           "streak.png",    "counter_backing.png",
    "tittle_GameOver.png", "btn_ratings.png",     "btn_retry.png", "btn_rate_game.png",
    "btn_share.png"};

/// The font is tried at the size of the best-score line.
constexpr int kFontCheckSize = 40;

// Only the latest fault is kept: each logMissingResource call overwrites it, and takeResourceFault
// empties it.
std::string gResourceFault;

/// What is wrong with a file that did not load, as the player can mend it.
std::string describeFault(const std::string& file) {
    const std::string path = engine::FileUtils::getInstance()->resolveFullPath(file);
    const char* fault = "is damaged";
    // An empty resolved path means the file was not found, and a path that cannot be opened is
    // unreadable. A file that opens but still did not load is called damaged, as in "\"hole.png\"
    // is damaged".
    if (path.empty()) {
        fault = "is missing";
    } else if (!std::ifstream(path, std::ios::binary).good()) {
        fault = "cannot be read";
    }
    return "\"" + file + "\" " + fault;
}

}  // namespace

engine::LayerColor* addContentLayer(engine::Layer* screen, const engine::Size& size) {
    engine::LayerColor* content = engine::LayerColor::create(engine::Color4B::WHITE);
    if (content == nullptr) {
        return nullptr;
    }
    screen->addChild(content, 2);
    content->setContentSize(size);
    // The anchor is in the middle and counts for the position, so placing the layer at half the
    // size puts its centre on the screen's centre.
    content->setPosition(engine::Vec2(size.width / 2, size.height / 2));
    content->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    content->setIgnoreAnchorPointForPosition(false);
    return content;
}

bool addBackground(engine::Node* content, const engine::Size& size) {
    engine::Sprite* background = engine::Sprite::create("background_main.png");
    if (background == nullptr) {
        logMissingResource("screen", "background_main.png");
        return false;
    }
    const engine::Size image = background->getContentSize();
    background->setPosition(engine::Vec2(size.width / 2, size.height / 2));
    // Each axis is scaled on its own, so the picture fills the size without keeping its
    // proportions. A zero-sized image is left unscaled rather than divided by.
    if (image.width > 0 && image.height > 0) {
        background->setScale(size.width / image.width, size.height / image.height);
    }
    content->addChild(background, 1);
    return true;
}

engine::Menu* addScreenMenu(engine::Layer* screen, const engine::Size& size) {
    engine::Menu* menu = engine::Menu::create();
    if (menu == nullptr) {
        return nullptr;
    }
    menu->setContentSize(size);
    menu->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    menu->setIgnoreAnchorPointForPosition(false);
    screen->addChild(menu, 10);
    return menu;
}

engine::MenuItemImage* addButton(engine::Menu* menu, const char* image,
                                 const engine::Vec2& position,
                                 const std::function<void(engine::Ref*)>& callback) {
    engine::MenuItemImage* button = engine::MenuItemImage::create(image, "", callback);
    // An item whose image did not load would be an invisible, untouchable button.
    if (button == nullptr || button->getNormalImage() == nullptr) {
        logMissingResource("screen", image);
        return nullptr;
    }
    button->setPosition(position);
    menu->addChild(button);
    return button;
}

engine::Label* createGameLabel(const std::string& text, float fontSize,
                               const engine::Size& dimensions, engine::TextHAlignment hAlignment) {
    engine::Label* label = engine::Label::createWithTTF(text, kGameFont, fontSize, dimensions,
                                                        hAlignment, engine::TextVAlignment::CENTER);
    if (label == nullptr) {
        logMissingResource("screen", kGameFont);
        return nullptr;
    }
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setColor(engine::Color3B::WHITE);
    return label;
}

float boardFontSize(int score) {
    // A score of 999 gets 140, and 1000 gets 70.
    return score < 1000 ? 140.0f : 70.0f;
}

engine::Label* addBoardScore(engine::Node* board, int score, float width) {
    const float fontSize = boardFontSize(score);
    engine::Label* label = createGameLabel(
        std::to_string(score), fontSize, engine::Size(width, 100), engine::TextHAlignment::CENTER);
    if (label == nullptr) {
        return nullptr;
    }
    const engine::Size boardSize = board->getContentSize();
    // The label's centre sits half a font size plus 10 above the board's middle: 80 above it at
    // size 140, and 45 at size 70.
    label->setPosition(engine::Vec2(boardSize.width / 2, boardSize.height / 2 + fontSize / 2 + 10));
    board->addChild(label, 10);
    return label;
}

bool addBestScoreLine(engine::Node* content, const engine::Size& size, float y) {
    const int best = engine::UserDefault::getInstance()->getIntegerForKey("best_score", 0);
    // A best score of 0 or below is not an error: the line is simply left out, and the answer is
    // still true.
    if (best <= 0) {
        return true;
    }
    engine::Label* line =
        createGameLabel("Best score   " + std::to_string(best), 40, engine::Size(size.width, 100),
                        engine::TextHAlignment::CENTER);
    if (line == nullptr) {
        return false;
    }
    line->setPosition(engine::Vec2(size.width / 2, y));
    content->addChild(line, 5);
    return true;
}

void logMissingResource(const char* screen, const std::string& file, const std::string& detail) {
    if (detail.empty()) {
        engine::logMessage("%s: cannot load %s", screen, file.c_str());
    } else {
        engine::logMessage("%s: cannot load %s (%s)", screen, file.c_str(), detail.c_str());
    }
    gResourceFault = describeFault(file);
}

std::string takeResourceFault() {
    std::string fault;
    // The swap hands over the stored text and leaves the global empty, so a second call answers
    // empty until another file fails.
    fault.swap(gResourceFault);
    return fault;
}

bool preloadPicture(const char* screen, const char* file) {
    // A picture added here stays in the texture cache, so the screens' later loads of it are
    // served from there.
    if (engine::Director::getInstance()->getTextureCache()->addImage(file) == nullptr) {
        logMissingResource(screen, file);
        return false;
    }
    return true;
}

bool preloadScreenFiles() {
    const char screen[] = "launch";
    // The loop stops at the first picture that does not load, and gResourceFault then names that
    // picture.
    for (const char* picture : kScreenPictures) {
        if (!preloadPicture(screen, picture)) {
            return false;
        }
    }
    // Made and let go: the particle list's own picture stays in the texture cache.
    if (engine::ParticleSystemQuad::create(kPollenList) == nullptr) {
        logMissingResource(screen, kPollenList);
        return false;
    }
    // The face alone, without an atlas: the labels make theirs at their own sizes. It comes with
    // its creation reference, which goes once the check is done.
    const auto font = engine::RefPtr<engine::FontFreeType>::adopt(engine::FontFreeType::create(
        kGameFont, kFontCheckSize, engine::GlyphCollection::DYNAMIC, nullptr));
    // The RefPtr releases the font's creation reference when it goes out of scope, whichever way
    // the function returns.
    if (!font) {
        logMissingResource(screen, kGameFont);
        return false;
    }
    return true;
}

bool keepScreenIfBuilt(engine::Node* screen, bool built) {
    if (!built) {
        // Only the children are removed; a screen that was built keeps everything it added.
        screen->removeAllChildrenWithCleanup(true);
    }
    return built;
}
