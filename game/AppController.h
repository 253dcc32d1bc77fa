#pragma once

#include "host/app/Application.h"
#include "host/services/AdInterstitial.h"
#include "host/services/LeaderboardViewController.h"

class RootViewController;

/// The platform's application delegate: builds the GL view and its root view controller at
/// launch, hands the view to the Director and runs the game's application object; relays the
/// trips to the background and back. It also dismisses the leaderboard and achievement views
/// when they finish, and is the delegate of the ad client's full-screen ad.
class AppController : public host::ApplicationDelegate,
                      public host::LeaderboardViewControllerDelegate,
                      public host::AchievementViewControllerDelegate,
                      public host::InterstitialDelegate {
public:
    bool applicationDidFinishLaunching(host::Window& window) override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationWillTerminate() override;

    void leaderboardViewControllerDidFinish(host::LeaderboardViewController* controller) override;
    void achievementViewControllerDidFinish(host::ViewController* controller) override;

    /// The root view controller, which the services present their views with; null before
    /// launch. The window holds it.
    RootViewController* viewController() const { return _viewController; }

private:
    RootViewController* _viewController = nullptr;
};
