#pragma once

#include <string>
#include <utility>

#include "host/gl/ViewController.h"

namespace host {

class LeaderboardViewController;

/// Told when the leaderboard view is done; it should dismiss the view.
class LeaderboardViewControllerDelegate {
public:
    virtual ~LeaderboardViewControllerDelegate() = default;
    virtual void leaderboardViewControllerDidFinish(LeaderboardViewController* controller) = 0;
};

/// Told when an achievement view is done; it should dismiss the view.
class AchievementViewControllerDelegate {
public:
    virtual ~AchievementViewControllerDelegate() = default;
    virtual void achievementViewControllerDidFinish(ViewController* controller) = 0;
};

/// The leaderboard service's view. Once presented, it prints the local table (every leaderboard's
/// best value, the category asked for marked) to standard output and, on the main run loop's next
/// turn, tells its delegate that it finished, as a player closing it would.
class LeaderboardViewController : public ViewController {
public:
    /// Presented views stay open until finish() is called (tests).
    static void setHoldOpen(bool hold);

    const std::string& getCategory() const { return _category; }
    void setCategory(std::string category) { _category = std::move(category); }
    /// 0 today, 1 this week, 2 all time.
    int getTimeScope() const { return _timeScope; }
    void setTimeScope(int scope) { _timeScope = scope; }
    void setLeaderboardDelegate(LeaderboardViewControllerDelegate* delegate) {
        _delegate = delegate;
    }

    /// Tells the delegate that the view is done.
    void finish();

    const char* getClassName() const override { return "GKLeaderboardViewController"; }

protected:
    void viewDidAppear(bool animated) override;

private:
    std::string _category;
    int _timeScope = 0;
    LeaderboardViewControllerDelegate* _delegate = nullptr;
};

}  // namespace host
