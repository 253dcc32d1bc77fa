#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Size.h"
#include "game/CommonLayer.h"

namespace engine {
class Animate;
class Label;
class Node;
class Ref;
class Sprite;
}  // namespace engine

namespace host {
struct TimeOfDay;
}

/// The play screen: the creature in its hole inside the frame, candies flying in from the four
/// sides, and every rule of a run. All timing is done with actions on the game field.
class GameLayer : public CommonLayer {
public:
    /// Tag of every candy on the game field.
    static constexpr int kCandyTag = 100;
    /// Tag of the countdown label on the game field.
    static constexpr int kCountdownTag = 256;

    /// The screen, autoreleased; null when its init fails.
    static GameLayer* create();

    ~GameLayer() override;

    /// The plain layer (transparent black over the window), then setupGUI. False when the screen
    /// cannot be built (a resource it needs is missing or broken).
    bool init() override;

    /// Builds the screen and starts the run.
    void setupGUI() override;
    /// Fills the tuning fields and the difficulty level from "db.dic.plist", or from the
    /// built-in table when the file is not fit to play by.
    void loadDifficulty();
    void startGame();
    /// One tick of the round timer.
    void roundHandler();
    /// Spawns one candy.
    void addSquare();
    /// Judges a candy that has reached the frame.
    void onCandyArrived(engine::Node* node);
    void eatCandy();
    void showPraise();
    void gameOver();
    void updateScoreLabel();
    /// Seconds since the speed step start; 0 when the clock cannot be read.
    float elapsedTime();

    void setGamePaused(bool paused);
    void onPauseButton(engine::Ref* sender);
    void showCountdown2(engine::Node* label);
    void showCountdown1(engine::Node* label);
    void resumeAfterCountdown();

    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches,
                            engine::Event* event) override;

    void playGameMusic();
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;

    /// True when a candy of that side name ("T", "R", "B", "L") arriving with the frame at that
    /// rotation (degrees) comes along the open axis. All bounds are inclusive.
    static bool isOnOpenAxis(const std::string& name, float degrees);
    /// The word of praise for a new score; null at scores without one.
    static const char* praiseFor(int score);

    // What the screen shows, for the result screen's hand-over and for tests.
    engine::LayerColor* getGameField() const { return _contentLayer; }
    engine::Sprite* getFrame() const { return _frame; }
    engine::Sprite* getCreature() const { return _creature; }
    engine::Label* getScoreLabel() const { return _scoreLabel; }
    int getScore() const { return _score; }
    bool isGameOver() const { return _gameOver; }
    bool isGamePaused() const { return _paused; }
    int getTurnState() const { return _turnState; }
    float getRoundTime() const { return _roundTime; }
    int getLastSide() const { return _lastSide; }
    int getDifficultyLevel() const { return _difficultyLevel; }
    float getStartRoundTime() const { return _startRoundTime; }
    float getMinRoundTime() const { return _minRoundTime; }
    float getSpeed1() const { return _speed1; }
    float getSpeed2() const { return _speed2; }

protected:
    GameLayer();

    /// Builds the nodes; false (with a log line naming the file) when one cannot be made.
    bool buildScreen();
    /// Starts a quarter turn of the frame to angle; its end step sets the tag and turn state.
    void startTurn(float angle, int tag, int turnState);

    engine::Size _visibleSize;
    float _startRoundTime = 0;
    float _minRoundTime = 0;
    float _roundTimeStep = 0;
    float _roundTimeRelief = 0;
    float _speedStepInterval = 0;
    float _speed1 = 0;
    float _speed2 = 0;
    float _spawnChance = 0;
    float _speed1Chance = 0;
    float _repeatChance = 0;
    float _forcedRepeatChance = 0;
    int _lastSide = 0;
    int _difficultyLevel = 0;
    engine::Sprite* _frame = nullptr;
    engine::Sprite* _creature = nullptr;
    engine::RefPtr<engine::Animate> _eatAnimation;
    engine::RefPtr<engine::Animate> _loseAnimation;
    int _turnState = 0;
    float _roundTime = 0;
    bool _paused = false;
    std::unique_ptr<host::TimeOfDay> _speedStepStart;
    int _score = 0;
    engine::Label* _scoreLabel = nullptr;
    bool _gameOver = false;
    /// False once building the screen has failed; init then fails.
    bool _screenBuilt = false;
};
