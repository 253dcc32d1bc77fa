/*
 * Runs the play screen. Building places the background, pollen, the creature's batch, the frame,
 * the score label and the pause button, then loads the pace from the difficulty file or from the
 * built-in table. A run is driven by a self-rescheduling chain of delayed round callbacks. Each
 * round may launch candies that fly from one of four sides towards the frame. On arrival, a candy
 * on the frame's open axis is eaten and scores; any other candy ends the run, saves the score and
 * leads to the result screen. Taps turn the frame a quarter turn through four resting tags. The
 * pause button pauses the field and resumes it after a 3, 2, 1 countdown.
 */
#include "game/GameLayer.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include "engine/actions/Animate.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RemoveSelf.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/RotateTo.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/math/RandomEngine.h"
#include "engine/math/Types.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/MotionStreak.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/DifficultyTable.h"
#include "game/PlatformServices.h"
#include "game/SceneSwitch.h"
#include "game/ScreenLayout.h"
#include "game/SoundManager.h"
#include "host/app/Clock.h"

namespace {

// Names the screen in log lines and missing-resource reports.
const char kScreen[] = "GameLayer";
const char kDifficultyFile[] = "db.dic.plist";
// Indexed by side 0 to 3 (top, right, bottom, left), in the same order as the starts and targets
// arrays in addSquare. Each candy keeps its letter as its name for isOnOpenAxis.
const char* const kSideNames[] = {"T", "R", "B", "L"};

// Frame tags: where the frame rests, and so which axis is open.
constexpr int kTagAt0 = 8;
// At 0 and 180 the left-right axis is open; at 90 and 270 the top-bottom axis is open, as
// isOnOpenAxis tests.
constexpr int kTagAt90 = 6;
constexpr int kTagAt180 = 2;
constexpr int kTagAt270 = 4;
// The length of one quarter turn of the frame.
constexpr float kTurnSeconds = 0.05f;

void playEffect(const char* file) {
    SoundManager::getInstance()->playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// Both bounds are included, so uniform(0, 100) has 101 outcomes.
int uniform(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(engine::sharedRandomEngine());
}

// A one-shot animation of the sheet's frames named by pattern for 1 to count; null (with a log
// line) when the sheet lacks one of them.
engine::Animate* makeAnimate(const char* pattern, int count, float delay) {
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    engine::Vector<engine::SpriteFrame*> frames;
    char name[100];
    // pattern is a printf format: "hole_%02d.png" with count 8 gives hole_01.png to hole_08.png.
    for (int i = 1; i <= count; ++i) {
        std::snprintf(name, sizeof(name), pattern, i);
        engine::SpriteFrame* frame = cache->getSpriteFrameByName(name);
        if (frame == nullptr) {
            logMissingResource(kScreen, "hole.plist", std::string("frame ") + name);
            return nullptr;
        }
        frames.pushBack(frame);
    }
    // The total length is count times delay: 8 × 0.03 = 0.24 s for eating.
    engine::Animation* animation = engine::Animation::createWithSpriteFrames(frames, delay, 1);
    return animation != nullptr ? engine::Animate::create(animation) : nullptr;
}

}  // namespace

GameLayer::GameLayer() = default;

GameLayer* GameLayer::create() {
    // If allocation fails, layer is null and init is never called.
    GameLayer* layer = new (std::nothrow) GameLayer();
    return engine::autoreleasedOrNull(layer, layer != nullptr && layer->init());
}

GameLayer::~GameLayer() = default;

bool GameLayer::init() {
    if (!engine::LayerColor::init()) {
        return false;
    }
    _speedStepStart = std::make_unique<host::TimeOfDay>();
    // The run counts as over until startGame, so nothing acts on a half-built screen.
    _gameOver = true;
    _paused = false;
    setupGUI();
    return keepScreenIfBuilt(this, _screenBuilt);
}

void GameLayer::setupGUI() {
    _screenBuilt = buildScreen();
    // A failed build loads no difficulty and starts no run.
    if (!_screenBuilt) {
        engine::logMessage("%s: the play screen cannot be built", kScreen);
        return;
    }
    loadDifficulty();
    // State 2 means the frame rests at 0 or 180 and the next tap turns it to 90 or 270; state 1 is
    // the opposite; state -1 holds while a turn runs.
    _turnState = 2;
    _roundTime = _startRoundTime;
    updateScoreLabel();
    startGame();
}

bool GameLayer::buildScreen() {
    // The layer's content size stands for the visible area in every position below.
    _visibleSize = getContentSize();
    const float w = _visibleSize.width;
    const float h = _visibleSize.height;
    const engine::Vec2 centre(w / 2, h / 2);

    _contentLayer = addContentLayer(this, _visibleSize);
    engine::Menu* menu = addScreenMenu(this, _visibleSize);
    if (_contentLayer == nullptr || menu == nullptr) {
        return false;
    }
    engine::MenuItemImage* pause =
        addButton(menu, "btn_pause.png", engine::Vec2(60, h - 60),
                  [this](engine::Ref* sender) { onPauseButton(sender); });
    if (pause == nullptr) {
        return false;
    }
    pause->setTag(0);
    pause->setScale(0.8f);

    if (!addBackground(_contentLayer, _visibleSize)) {
        return false;
    }
    engine::ParticleSystemQuad* pollen = engine::ParticleSystemQuad::create(kPollenList);
    if (pollen == nullptr) {
        logMissingResource(kScreen, kPollenList);
        return false;
    }
    pollen->setPosition(centre);
    pollen->setSourcePosition(engine::Vec2(0, 0));
    pollen->setPosVar(engine::Vec2(w / 2, h / 2));
    _contentLayer->addChild(pollen, 1);

    // The sheet's frames must be cached before the creature and the two animations look them up by
    // name.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("hole.plist");
    engine::SpriteBatchNode* hole = engine::SpriteBatchNode::create("hole.png", 29);
    if (hole == nullptr) {
        logMissingResource(kScreen, "hole.png");
        return false;
    }
    hole->setPosition(centre);
    _contentLayer->addChild(hole, 10);
    _creature = engine::Sprite::createWithSpriteFrameName("hole_01.png");
    if (_creature == nullptr) {
        logMissingResource(kScreen, "hole.plist", "frame hole_01.png");
        return false;
    }
    hole->addChild(_creature);

    // Both animations are kept and rerun: the first on each eat, the second at game over.
    _eatAnimation = makeAnimate("hole_%02d.png", 8, 0.03f);
    _loseAnimation = makeAnimate("hole3_%02d.png", 5, 0.05f);
    if (!_eatAnimation || !_loseAnimation) {
        return false;
    }

    _frame = engine::Sprite::create("frame.png");
    if (_frame == nullptr) {
        logMissingResource(kScreen, "frame.png");
        return false;
    }
    _contentLayer->addChild(_frame, 10);
    _frame->setPosition(centre);

    _scoreLabel = createGameLabel(std::to_string(_score), 70, engine::Size(100, 50),
                                  engine::TextHAlignment::RIGHT);
    if (_scoreLabel == nullptr) {
        return false;
    }
    _contentLayer->addChild(_scoreLabel, 10);
    _scoreLabel->setPosition(engine::Vec2(w - 80, h - 10));

    // Files the run needs later: a run must not find them missing in mid-play.
    return preloadPicture(kScreen, "candy.png") && preloadPicture(kScreen, "streak.png") &&
           preloadPicture(kScreen, "counter_backing.png");
}

void GameLayer::loadDifficulty() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // A name that does not resolve gives an empty path. The empty map is then refused, the
    // built-in table is used, and the log names the bare file.
    std::string path = files->resolveFullPath(kDifficultyFile);
    const engine::ValueMap root =
        path.empty() ? engine::ValueMap() : files->getValueMapFromFile(path);
    if (path.empty()) {
        path = kDifficultyFile;
    }
    DifficultyTable table;
    if (!readDifficultyTable(root, path, &table)) {
        table = builtInDifficultyTable();
    }
    _startRoundTime = table.startRoundTime;
    _minRoundTime = table.minRoundTime;
    _roundTimeStep = table.roundTimeStep;
    _roundTimeRelief = table.roundTimeRelief;
    _speedStepInterval = table.speedStepInterval;
    _speed1 = table.speed1;
    _speed2 = table.speed2;
    _spawnChance = table.spawnChance;
    _speed1Chance = table.speed1Chance;
    _repeatChance = table.repeatChance;
    _forcedRepeatChance = table.forcedRepeatChance;
    _difficultyLevel = table.level;
}

void GameLayer::startGame() {
    // The speed-step clock restarts with each run.
    host::Clock::getTimeOfDay(_speedStepStart.get());
    _score = 0;
    _gameOver = false;
    // Every run begins with the frame at 0, so the left-right axis is open, in turn state 2.
    _frame->setRotation(0);
    _frame->setTag(kTagAt0);
    _turnState = 2;
    _roundTime = _startRoundTime;
    updateScoreLabel();
    // Held by the action manager until the layer enters the running scene.
    _contentLayer->runAction(engine::Sequence::create(
        engine::DelayTime::create(1.5f), engine::CallFunc::create([this]() { addSquare(); }),
        engine::DelayTime::create(_roundTime),
        engine::CallFunc::create([this]() { roundHandler(); }), nullptr));
}

void GameLayer::roundHandler() {
    // An early return schedules nothing, so after game over the chain of rounds ends here.
    if (_gameOver || _paused) {
        return;
    }
    // Chances are percentages against 101 outcomes: a chance of 30 lets draws 0 to 30 through, 31
    // of 101.
    if (static_cast<float>(uniform(0, 100)) <= _spawnChance) {
        addSquare();
    }
    // Keeps at least one candy in flight: a field with no tagged candy gets one.
    if (_contentLayer->getChildByTag(kCandyTag) == nullptr) {
        addSquare();
    }
    // Checked once per round: after each speedStepInterval seconds the round shortens by
    // roundTimeStep. With 1.2, 0.1 and 5, the 0.4 floor is reached after eight steps, no sooner
    // than 40 s.
    if (elapsedTime() > _speedStepInterval) {
        host::Clock::getTimeOfDay(_speedStepStart.get());
        _roundTime -= _roundTimeStep;
    }
    // The floor also catches a step that overshoots it.
    if (_roundTime < _minRoundTime) {
        _roundTime = _minRoundTime;
    }
    // Each round schedules the next, so the chain continues until a round returns early.
    _contentLayer->runAction(
        engine::Sequence::create(engine::DelayTime::create(_roundTime),
                                 engine::CallFunc::create([this]() { roundHandler(); }), nullptr));
}

void GameLayer::addSquare() {
    if (_gameOver) {
        return;
    }
    engine::Sprite* candy = engine::Sprite::create("candy.png");
    if (candy == nullptr) {
        logMissingResource(kScreen, "candy.png");
        return;
    }
    // Z-order 20 puts candies above the frame and creature's batch (10) and above their streaks
    // (19).
    _contentLayer->addChild(candy, 20);
    candy->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    candy->setIgnoreAnchorPointForPosition(false);
    candy->setTag(kCandyTag);
    candy->setScale(0.8f);

    // Picks the spin direction at random: one full turn per second either way, for as long as the
    // candy lives.
    const float spin = static_cast<double>(std::rand()) / 2147483648.0 > 0.5 ? 360.0f : -360.0f;
    candy->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, spin)));

    int side = 0;
    // With forcedRepeatChance percent the last side is reused outright. Otherwise a draw equal to
    // the last side is kept only with repeatChance percent and redrawn the rest of the time.
    for (;;) {
        side = uniform(0, 3);
        if (_forcedRepeatChance > 0 && static_cast<float>(uniform(1, 100)) <= _forcedRepeatChance) {
            side = _lastSide;
            break;
        }
        if (_repeatChance > 0 && side == _lastSide &&
            static_cast<float>(uniform(1, 100)) > _repeatChance) {
            continue;
        }
        break;
    }

    const float w = _visibleSize.width;
    const float h = _visibleSize.height;
    const engine::Size candySize = candy->getContentSize();
    // Start distance from the centre is half the screen height plus half the candy, so a top or
    // bottom candy starts just out of view. The sides use the same distance.
    const float d = h / 2 + candySize.height / 2;
    // Stop distance is where the candy and frame edges touch. Example: height 960, an 80 by 80
    // candy and a frame 200 wide give d = 520 and e = 140.
    const float e = _frame->getContentSize().width / 2 + candySize.width / 2;
    const engine::Vec2 starts[] = {
        {w / 2, h / 2 + d}, {w / 2 + d, h / 2}, {w / 2, h / 2 - d}, {w / 2 - d, h / 2}};
    const engine::Vec2 targets[] = {
        {w / 2, h / 2 + e}, {w / 2 + e, h / 2}, {w / 2, h / 2 - e}, {w / 2 - e, h / 2}};
    candy->setPosition(starts[side]);
    candy->setName(kSideNames[side]);
    _lastSide = side;

    // The same 101-outcome chance applies: a speed1Chance of 65 picks speed1 on 66 of 101 draws.
    const float speed = static_cast<float>(uniform(0, 100)) <= _speed1Chance ? _speed1 : _speed2;
    // Duration is d divided by the chosen speed, e.g. 520 / 300 ≈ 1.73 s.
    const float duration = d / speed;

    // The streak follows the candy's path in the same time and removes itself on arrival; without
    // a streak the candy still flies.
    engine::MotionStreak* streak = engine::MotionStreak::create(
        0.4f, 1.0f, static_cast<float>(0.6 * static_cast<double>(candySize.width)),
        engine::Color3B::WHITE, "streak.png");
    if (streak != nullptr) {
        _contentLayer->addChild(streak, 19);
        streak->setPosition(starts[side]);
        streak->runAction(engine::Sequence::create(engine::MoveTo::create(duration, targets[side]),
                                                   engine::RemoveSelf::create(true), nullptr));
    } else {
        logMissingResource(kScreen, "streak.png");
    }
    candy->runAction(engine::Sequence::create(
        engine::MoveTo::create(duration, targets[side]),
        engine::CallFuncN::create([this](engine::Node* node) { onCandyArrived(node); }), nullptr));
}

// name is matched by letters anywhere in it. g is the frame's raw rotation, open within 10 degrees
// either side of an axis. Example: "T" at 95 is eaten; any candy at 45, mid-turn, is not.
bool GameLayer::isOnOpenAxis(const std::string& name, float g) {
    const bool vertical =
        name.find('T') != std::string::npos || name.find('B') != std::string::npos;
    const bool horizontal =
        name.find('L') != std::string::npos || name.find('R') != std::string::npos;
    const bool verticalOpen = (g >= 80 && g <= 100) || (g >= 260 && g <= 280);
    const bool horizontalOpen = g >= 350 || g <= 10 || (g >= 170 && g <= 190);
    return (vertical && verticalOpen) || (horizontal && horizontalOpen);
}

void GameLayer::onCandyArrived(engine::Node* node) {
    auto* candy = dynamic_cast<engine::Sprite*>(node);
    if (candy == nullptr) {
        return;
    }
    // The rotation is read at arrival, so a frame that is still turning is judged by its angle at
    // that moment.
    const float g = _frame->getRotation();
    if (isOnOpenAxis(candy->getName(), g)) {
        eatCandy();
        const float w = _visibleSize.width;
        const float h = _visibleSize.height;
        candy->runAction(engine::Sequence::create(
            engine::Spawn::create(engine::MoveTo::create(0.3f, engine::Vec2(w / 2, h / 2)),
                                  engine::ScaleTo::create(0.3f, 0.1f), nullptr),
            engine::RemoveSelf::create(true), nullptr));
        return;
    }
    // Stopping the turn and setting the angle just read freezes the frame where the candy struck.
    _frame->stopAllActions();
    _frame->setRotation(g);
    gameOver();
}

void GameLayer::eatCandy() {
    playEffect("yum.mp3");
    // The stored eating animation starts after 0.1 s.
    _creature->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.1f), _eatAnimation.get(), nullptr));
    ++_score;
    showPraise();
    updateScoreLabel();
    // At these scores the round lengthens by roundTimeRelief as a fraction: 0.5 with 0.25 becomes
    // 0.625. Only the low end has a floor, checked in roundHandler.
    if (_score == 20 || _score == 100 || _score == 150 || _score == 200) {
        _roundTime = _roundTime + _roundTime * _roundTimeRelief;
    }
}

// Only exact scores earn praise, so each word shows at most once per run.
const char* GameLayer::praiseFor(int score) {
    switch (score) {
        case 5:
            return "Cool";
        case 10:
            return "Glombi";
        case 25:
            return "Juicy";
        case 40:
            return "Love it!";
        case 70:
            return "Amazing!";
        case 100:
            return "Impossibly!";
        case 150:
            return "Yohoo!!!!!";
        default:
            return nullptr;
    }
}

void GameLayer::showPraise() {
    const char* word = praiseFor(_score);
    if (word == nullptr) {
        return;
    }
    engine::Label* praise =
        createGameLabel(word, 50, engine::Size(550, 100), engine::TextHAlignment::LEFT);
    if (praise == nullptr) {
        return;
    }
    const float w = _visibleSize.width;
    const float h = _visibleSize.height;
    _contentLayer->addChild(praise, 10);
    praise->setPosition(engine::Vec2(w / 2 + 40, h / 2 + 30));
    praise->setAnchorPoint(engine::Vec2(0, 0.5f));
    // The word drifts 100 right and 270 up over 1.2 s while fading over 1.5 s, then removes
    // itself.
    praise->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::MoveTo::create(1.2f, engine::Vec2(w / 2 + 140, h / 2 + 300)),
                              engine::FadeOut::create(1.5f), nullptr),
        engine::RemoveSelf::create(true), nullptr));
}

void GameLayer::gameOver() {
    _gameOver = true;

    // A copy: stopping a candy's actions may end the call that brought us here.
    const engine::Vector<engine::Node*> children = _contentLayer->getChildren();
    for (engine::Node* child : children) {
        child->stopAllActions();
    }
    // Every child tagged as a candy fades over 0.2 s; the other children simply freeze.
    for (engine::Node* child : children) {
        if (child->getTag() == kCandyTag) {
            child->runAction(engine::FadeOut::create(0.2f));
        }
    }

    SoundManager::getInstance()->stopMusic();
    playEffect("game_over.mp3");

    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    // "score" holds the last run; "best_score" changes only when it is beaten.
    defaults->setIntegerForKey("score", _score);
    defaults->flush();
    const int best = defaults->getIntegerForKey("best_score", 0);
    if (best < _score) {
        defaults->setIntegerForKey("best_score", _score);
        defaults->flush();
    }
    // Reports the larger of the stored best and this run, which is the best score after this run.
    reportScore(static_cast<std::int64_t>(best > _score ? best : _score), 0);

    // Plays the 0.25 s losing animation on the creature.
    _creature->runAction(_loseAnimation.get());

    engine::Sprite* board = engine::Sprite::create("counter_backing.png");
    if (board == nullptr) {
        // Without the board the result screen still follows.
        logMissingResource(kScreen, "counter_backing.png");
        _contentLayer->runAction(
            engine::Sequence::create(engine::DelayTime::create(0.8f),
                                     engine::CallFunc::create([]() { goToResult(); }), nullptr));
        return;
    }
    const float w = _visibleSize.width;
    const float h = _visibleSize.height;
    _contentLayer->addChild(board, 10);
    board->setPosition(engine::Vec2(w / 2, h / 2));
    board->setScale(0.01f);
    // The board grows from 0.01 to full size between 0.3 s and 0.8 s, then the result screen
    // follows, at the same 0.8 s as the path without a board.
    board->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.3f), engine::ScaleTo::create(0.5f, 1.0f),
        engine::CallFunc::create([]() { goToResult(); }), nullptr));
    addBoardScore(board, _score, w);
}

void GameLayer::updateScoreLabel() {
    if (_scoreLabel != nullptr) {
        _scoreLabel->setString(std::to_string(_score));
    }
}

float GameLayer::elapsedTime() {
    host::TimeOfDay now;
    if (!host::Clock::getTimeOfDay(&now)) {
        return 0;
    }
    // Seconds and microseconds are subtracted separately and then summed, so a borrow needs no
    // special care: from 12.9 s to 13.1 s gives 1 + (-0.8) = 0.2.
    const float elapsed =
        static_cast<float>(now.seconds - _speedStepStart->seconds) +
        static_cast<float>(now.microseconds - _speedStepStart->microseconds) / 1000000.0f;
    // A failed clock read or a clock that runs backwards gives 0, which never triggers a speed
    // step.
    return elapsed > 0 ? elapsed : 0;
}

void GameLayer::setGamePaused(bool paused) {
    _paused = paused;
    if (paused) {
        // Pausing the content layer holds the round chain; pausing each direct child holds its own
        // flight, spin, streak, turn or fade.
        _contentLayer->pause();
        for (engine::Node* child : _contentLayer->getChildren()) {
            child->pause();
        }
    } else {
        // Children resume before the layer, the reverse of the pausing order.
        for (engine::Node* child : _contentLayer->getChildren()) {
            child->resume();
        }
        _contentLayer->resume();
    }
}

void GameLayer::onPauseButton(engine::Ref* sender) {
    // Presses are ignored while the countdown label exists.
    if (_contentLayer->getChildByTag(kCountdownTag) != nullptr) {
        return;
    }
    playEffect("btn_menu_click.mp3");
    // When paused, a 3, 2, 1 countdown resumes the run; when running, the game pauses at once.
    if (_paused) {
        engine::Label* label = engine::Label::createWithSystemFont("3", "", 350, engine::Size(0, 0),
                                                                   engine::TextHAlignment::CENTER,
                                                                   engine::TextVAlignment::CENTER);
        if (label != nullptr) {
            _contentLayer->addChild(label, 10);
            label->setPosition(engine::Vec2(_visibleSize.width / 2, _visibleSize.height / 2));
            label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            label->setColor(engine::Color3B::WHITE);
            label->setTag(kCountdownTag);
            playEffect("tick_tack.mp3");
            auto shrink = []() {
                return engine::Spawn::create(engine::ScaleTo::create(1.0f, 0.5f),
                                             engine::FadeOut::create(0.8f), nullptr);
            };
            // Each number shrinks to half size and fades over 1 s. The callbacks restore the label
            // with the next number, and after 1 the run resumes and the label removes itself,
            // about 3 s after the press.
            label->runAction(engine::Sequence::create(
                shrink(),
                engine::CallFuncN::create([this](engine::Node* node) { showCountdown2(node); }),
                shrink(),
                engine::CallFuncN::create([this](engine::Node* node) { showCountdown1(node); }),
                shrink(), engine::CallFunc::create([this]() { resumeAfterCountdown(); }),
                engine::RemoveSelf::create(true), nullptr));
        } else {
            // Without a countdown to show, the run resumes at once rather than never.
            engine::logMessage("%s: the countdown cannot be shown", kScreen);
            setGamePaused(false);
        }
    } else {
        setGamePaused(true);
    }
    // The bounce gets an empty callback because the press has already acted above.
    animateButton(dynamic_cast<engine::Node*>(sender), [](engine::Ref*) {});
}

namespace {

void showCountdownNumber(engine::Node* node, const char* text) {
    // Scale and opacity return to full because the shrink step left the label small and faded.
    if (auto* label = dynamic_cast<engine::Label*>(node)) {
        label->setString(text);
        label->setScale(1.0f);
        label->setOpacity(255);
        playEffect("tick_tack.mp3");
    }
}

}  // namespace

void GameLayer::showCountdown2(engine::Node* label) {
    showCountdownNumber(label, "2");
}

void GameLayer::showCountdown1(engine::Node* label) {
    showCountdownNumber(label, "1");
}

void GameLayer::resumeAfterCountdown() {
    setGamePaused(false);
}

void GameLayer::startTurn(float angle, int tag, int turnState) {
    // Tag and turn state change only when the turn ends, so during a turn the tag still names the
    // resting angle the frame left.
    _frame->runAction(engine::Sequence::create(engine::RotateTo::create(kTurnSeconds, angle),
                                               engine::CallFunc::create([this, tag, turnState]() {
                                                   _frame->setTag(tag);
                                                   _turnState = turnState;
                                               }),
                                               nullptr));
}

void GameLayer::onTouchesBegan(const std::vector<engine::Touch*>&, engine::Event*) {
    if (_gameOver || _paused) {
        return;
    }
    // While a turn runs the state is -1, so a tap then takes the second branch and is judged by
    // the tag the frame still has.
    const int previous = _turnState;
    _turnState = -1;
    // The resting tags form a cycle: 0 to 90 (C), 90 to 180 (A), 180 to 270 (D) and 270 to 0 (B).
    // From 0, a tap sets -1 and starts C; when C ends the tag is kTagAt90 with state 1, so the
    // next tap takes A.
    if (previous == 1) {
        if (_frame->getTag() == kTagAt90) {
            startTurn(180, kTagAt180, 2);  // A
        }
        if (_frame->getTag() == kTagAt270) {
            startTurn(0, kTagAt0, 2);  // B
        }
    } else {
        if (_frame->getTag() == kTagAt0) {
            startTurn(90, kTagAt90, 1);  // C
        }
        if (_frame->getTag() == kTagAt180) {
            startTurn(270, kTagAt270, 1);  // D
        }
    }
}

void GameLayer::onTouchesMoved(const std::vector<engine::Touch*>&, engine::Event*) {}

void GameLayer::onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) {}

void GameLayer::onTouchesCancelled(const std::vector<engine::Touch*>&, engine::Event*) {}

// Restarts the looping game music from its beginning, stopping anything that is already playing.
void GameLayer::playGameMusic() {
    SoundManager* sound = SoundManager::getInstance();
    if (sound->isMusicPlaying()) {
        sound->stopMusic();
    }
    sound->playMusic("bg_game1.mp3", true);
}

void GameLayer::onEnterTransitionDidFinish() {
    // The music starts only once the entering transition has ended.
    playGameMusic();
    engine::Node::onEnterTransitionDidFinish();
}

void GameLayer::onExitTransitionDidStart() {
    // The music stops as soon as the screen starts to leave.
    SoundManager::getInstance()->stopMusic();
    engine::Node::onExitTransitionDidStart();
}
