/*
 * Drives the headless player: makeAutoplay wraps one Player in a function that is called once per
 * refresh with the refresh number and the host's input script. Each call first logs
 * platform-service calls it has not logged yet, then finds the running scene's screen layer,
 * resets its per-screen memory when the screen has changed, and hands the screen to the menu, play
 * or result handler. The handlers only read the scene graph and queue taps into the script through
 * tap, which also keeps the play screen's taps two refreshes apart. Between calls it keeps the
 * current screen, the labels and score already logged, each candy's last distance to the frame,
 * and a tap counter.
 */
#include "game/Autoplay.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/actions/TransitionScene.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/platform/ios/GLView.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/GameLayer.h"
#include "game/MainMenu.h"
#include "game/ResultLayer.h"
#include "host/input/InputScript.h"
#include "host/services/ServiceJournal.h"

namespace {

// Holds all state across refreshes; one instance lives behind the function makeAutoplay returns
// and behind all its copies.
class Player {
public:
    explicit Player(int target) : _target(target) {}

    void play(long long refresh, host::InputScript& script) {
        _refresh = refresh;
        _script = &script;
        // Service calls are logged before any screen check, so they appear even during transitions
        // and on screens the player does not handle.
        reportServices();
        engine::Director* director = engine::Director::getExistingInstance();
        engine::Scene* scene = director != nullptr ? director->getRunningScene() : nullptr;
        // During a transition the running scene is the transition itself, so nothing is read or
        // tapped until it ends.
        if (scene == nullptr || dynamic_cast<engine::TransitionScene*>(scene) != nullptr) {
            return;
        }
        // The screen is the scene's one layer (beside its camera).
        engine::Node* screen = nullptr;
        // When several children are CommonLayers, the last one in child order is taken.
        for (engine::Node* child : scene->getChildren()) {
            if (dynamic_cast<CommonLayer*>(child) != nullptr) {
                screen = child;
            }
        }
        if (screen == nullptr) {
            return;
        }
        // A new screen forgets what the last one logged and measured: its labels are reported anew
        // and candy distances start from nothing.
        if (screen != _screen) {
            _screen = screen;
            _screenActed = false;
            _seenLabels.clear();
            _lastDistance.clear();
            _lastScore.clear();
        }
        if (auto* menu = dynamic_cast<MainMenu*>(screen)) {
            onMenu(menu);
        } else if (auto* game = dynamic_cast<GameLayer*>(screen)) {
            onGame(game);
        } else if (auto* result = dynamic_cast<ResultLayer*>(screen)) {
            onResult(result);
        }
    }

private:
    // Every label of a subtree, reported once per label node.
    void reportLabels(engine::Node* node, const char* where) {
        for (engine::Node* child : node->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                // The set key is the node together with its text, so a label whose text changes is
                // logged again and an unchanged one stays silent.
                if (_seenLabels.insert({label, label->getString()}).second) {
                    engine::logMessage("autoplay: %s shows \"%s\"", where,
                                       label->getString().c_str());
                }
            }
            // The recursion reaches every depth, including the children of labels.
            reportLabels(child, where);
        }
    }

    void reportServices() {
        const auto& calls = host::ServiceJournal::shared().getCalls();
        // A journal shorter than what was seen means it was emptied; counting restarts at 0 so
        // every call in it is logged.
        if (calls.size() < _servicesSeen) {
            _servicesSeen = 0;
        }
        for (std::size_t i = _servicesSeen; i < calls.size(); ++i) {
            // The name is followed by each argument in quotes, e.g. a call named show with
            // arguments a and b gives: autoplay: service show "a" "b".
            std::string line = "autoplay: service " + calls[i].name;
            for (const std::string& argument : calls[i].arguments) {
                line += " \"" + argument + "\"";
            }
            engine::logMessage("%s", line.c_str());
        }
        _servicesSeen = calls.size();
    }

    // The button of the menu that shows the picture of that file, or null.
    static engine::MenuItemSprite* buttonShowing(engine::Node* screen, const char* file) {
        engine::Director* director = engine::Director::getInstance();
        // A picture that is not yet in the texture cache yields a null texture, and then no button
        // matches.
        const std::string path = engine::FileUtils::getInstance()->resolveFullPath(file);
        engine::Texture2D* texture = director->getTextureCache()->getTextureForKey(path);
        // Only menus that are direct children of the screen are searched, and only their
        // MenuItemSprite items whose normal image is a Sprite.
        for (engine::Node* child : screen->getChildren()) {
            if (dynamic_cast<engine::Menu*>(child) == nullptr) {
                continue;
            }
            for (engine::Node* item : child->getChildren()) {
                auto* button = dynamic_cast<engine::MenuItemSprite*>(item);
                auto* image = button != nullptr
                                  ? dynamic_cast<engine::Sprite*>(button->getNormalImage())
                                  : nullptr;
                if (image != nullptr && texture != nullptr && image->getTexture() == texture) {
                    return button;
                }
            }
        }
        return nullptr;
    }

    // A tap of the finger in this refresh, at a point of the scene (origin lower left).
    void tap(const engine::Vec2& scenePoint) {
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        const engine::Size frame = view->getFrameSize();
        const engine::Size design = view->getDesignResolutionSize();
        // Design units become frame pixels separately per axis; a zero design size leaves that
        // axis's scale at 1.
        const float sx = design.width > 0 ? frame.width / design.width : 1;
        const float sy = design.height > 0 ? frame.height / design.height : 1;
        // The host's y axis runs downwards. With a 1280x1920 frame over a 640x960 design, scene
        // point (320, 480) becomes (640, 1920 - 960) = (640, 960).
        const host::Point point{scenePoint.x * sx, frame.height - scenePoint.y * sy};
        // One finger at a time: the next tap starts once this one has ended.
        _script->addTap(_refresh, ++_tapIdentity, point, 1);
        // Only onGame checks this; the menu taps once per screen anyway.
        _nextTapRefresh = _refresh + 2;
    }

    void onMenu(MainMenu* menu) {
        // Acts once per screen; until the play button is found, every refresh tries again and logs
        // any new labels.
        if (_screenActed) {
            return;
        }
        reportLabels(menu, "menu");
        if (engine::MenuItemSprite* play = buttonShowing(menu, "btn_play.png")) {
            // The button's position is in its menu's space; converting through the parent gives
            // the scene point that tap expects.
            tap(play->getParent()->convertToWorldSpace(play->getPosition()));
            engine::logMessage("autoplay: menu, pressing play");
            _screenActed = true;
        }
    }

    void onResult(ResultLayer* result) {
        // Only this line is logged once per screen; labels are read on every refresh, so texts
        // that appear later are still reported.
        if (!_screenActed) {
            engine::logMessage("autoplay: result screen");
            _screenActed = true;
        }
        reportLabels(result, "result screen");
    }

    void onGame(GameLayer* game) {
        if (!_screenActed) {
            engine::logMessage("autoplay: play screen, playing to %d", _target);
            _screenActed = true;
        }
        engine::LayerColor* field = game->getGameField();
        engine::Sprite* frame = game->getFrame();
        engine::Label* scoreLabel = game->getScoreLabel();
        // A play screen that lacks any of these three parts is not played.
        if (field == nullptr || frame == nullptr || scoreLabel == nullptr) {
            return;
        }
        if (scoreLabel->getString() != _lastScore) {
            _lastScore = scoreLabel->getString();
            engine::logMessage("autoplay: score %s", _lastScore.c_str());
        }
        reportLabels(field, "play screen");
        // atoi gives 0 for a text that does not start with digits.
        const int score = std::atoi(_lastScore.c_str());

        // The candy due first: the least time left to the frame, from the way it moved last.
        const engine::Vec2 centre = frame->getPosition();
        const engine::Sprite* due = nullptr;
        float dueFrames = 0;
        std::unordered_map<const engine::Node*, float> distances;
        for (engine::Node* child : field->getChildren()) {
            auto* candy = dynamic_cast<engine::Sprite*>(child);
            // Candies being eaten shrink and fade: they no longer count.
            if (candy == nullptr || candy->getTag() != 100 || candy->getScaleX() < 0.79f ||
                candy->getOpacity() < 255) {
                continue;
            }
            // Example: a distance of 500 after 520 on the last refresh gives a step of 20. With a
            // frame 200 wide and a candy 80 wide the stop is 140, so (500 - 140) / 20 = 18
            // refreshes are left.
            const engine::Vec2 offset = candy->getPosition() - centre;
            const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
            distances[candy] = distance;
            auto last = _lastDistance.find(candy);
            // A candy seen for the first time has step 0, as does one that is not closing in; both
            // get a huge time left, so any approaching candy is preferred.
            const float step = last != _lastDistance.end() ? last->second - distance : 0;
            const float stop =
                frame->getContentSize().width / 2 + candy->getContentSize().width / 2;
            const float left = step > 0 ? (distance - stop) / step : 1e9f;
            if (due == nullptr || left < dueFrames) {
                due = candy;
                dueFrames = left;
            }
        }
        // Only candies that counted are remembered, so one that starts shrinking drops out for
        // good.
        _lastDistance = std::move(distances);
        // No tap while paused, within two refreshes of the last tap, or while the frame still
        // turns, because a turning frame is not yet at its resting angle.
        if (due == nullptr || game->isGamePaused() || _refresh < _nextTapRefresh ||
            frame->getNumberOfRunningActions() > 0) {
            return;
        }
        const std::string& side = due->getName();
        const bool candyVertical = side == "T" || side == "B";
        // Normalised into [0, 360): a rotation of -90 gives 270, and one of 450 gives 90.
        const float angle = std::fmod(std::fmod(frame->getRotation(), 360.0f) + 360.0f, 360.0f);
        const bool openVertical = std::fabs(angle - 90) < 1 || std::fabs(angle - 270) < 1;
        const bool wantOpen = score < _target;
        // Taps when the axis state disagrees with the goal: below the target the candy's axis must
        // be open, and at or above it the other axis must be. E.g. score 3 of 10, candy "L", frame
        // at 90: the vertical axis is open and the candy is horizontal, so it taps.
        if ((openVertical == candyVertical) != wantOpen) {
            // Anywhere but the pause button turns the frame.
            tap(engine::Vec2(centre.x, centre.y));
        }
    }

    int _target;
    long long _refresh = 0;
    host::InputScript* _script = nullptr;
    const engine::Node* _screen = nullptr;
    bool _screenActed = false;
    std::set<std::pair<const engine::Node*, std::string>> _seenLabels;
    std::unordered_map<const engine::Node*, float> _lastDistance;
    std::string _lastScore;
    std::size_t _servicesSeen = 0;
    // Raised before each tap, so the first tap has identity 1001.
    std::intptr_t _tapIdentity = 1000;
    long long _nextTapRefresh = 0;
};

}  // namespace

// The shared pointer keeps one Player behind every copy of the returned function, so all copies
// share its memory.
std::function<void(long long refresh, host::InputScript& script)> makeAutoplay(int targetScore) {
    auto player = std::make_shared<Player>(targetScore);
    return
        [player](long long refresh, host::InputScript& script) { player->play(refresh, script); };
}
