/*
 * Exercises the host's platform services: the leaderboard file, local-player sign-in, view
 * controller presentation, the kit configuration reader, URL opening, and window lifecycle events.
 * Several of these answer asynchronously, so the tests drive host::RunLoop::main() by a set number
 * of refreshes and check that no callback fires before that. The shared objects (LocalPlayer,
 * ServiceJournal, Application) are reset or cleared before use. The application delegate is
 * detached at the end so later tests do not see this test's state.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/app/Application.h"
#include "host/app/RunLoop.h"
#include "host/gl/ViewController.h"
#include "host/gl/Window.h"
#include "host/input/InputScript.h"
#include "host/services/KitConfig.h"
#include "host/services/LocalPlayer.h"
#include "host/services/ServiceJournal.h"
#include "host/services/URLOpener.h"
#include "host/storage/LeaderboardStore.h"
#include "tests/support/TempBundle.h"

namespace {

TEST(services_LeaderboardStore, KeepsTheBestPerBoardAndMovesAnUnreadableFileAside) {
    TempBundle folders;
    const std::string path = folders.scratch() + "/Leaderboard.plist";
    ASSERT_TRUE(host::LeaderboardStore::report(path, "a", 10));
    // A lower score on an existing board is not kept: after 10 then 7, board a still holds 10.
    ASSERT_TRUE(host::LeaderboardStore::report(path, "a", 7));
    ASSERT_TRUE(host::LeaderboardStore::report(path, "b", -2));
    EXPECT_EQ(host::LeaderboardStore::load(path),
              (host::LeaderboardStore::Table{{"a", 10}, {"b", -2}}));

    // Three kinds of unreadable text: not a property list at all, an array root instead of a
    // dictionary, and a score stored as a string instead of an integer.
    for (const char* unreadable :
         {"not a property list", "<plist version=\"1.0\"><array/></plist>",
          "<plist version=\"1.0\"><dict><key>a</key><string>10</string></dict></plist>"}) {
        SCOPED_TRACE(unreadable);
        folders.writeFile(path, unreadable);
        EXPECT_TRUE(host::LeaderboardStore::load(path).empty());
        // Each pass expects the latest contents at path.unreadable, so moving a file aside
        // replaces whatever the previous pass left there.
        EXPECT_EQ(folders.readFile(path + ".unreadable"), unreadable);
        // After the move, the next report starts from an empty table, so only a=3 is found and no
        // leftover 10.
        ASSERT_TRUE(host::LeaderboardStore::report(path, "a", 3));
        EXPECT_EQ(host::LeaderboardStore::load(path), (host::LeaderboardStore::Table{{"a", 3}}));
    }
}

TEST(services_LocalPlayer, TheServiceAnswersOnTheNextTurnAsItsModeSays) {
    const struct {
        host::AuthenticationMode mode;
        bool authenticated;
        bool offersView;
        bool error;
    } cases[] = {{host::AuthenticationMode::Local, true, false, false},
                 {host::AuthenticationMode::Never, false, false, true},
                 {host::AuthenticationMode::NeedsView, false, true, false}};
    // localPlayer() is a shared instance, so each case begins with reset() to drop the previous
    // mode and any authentication.
    host::LocalPlayer& player = host::LocalPlayer::localPlayer();
    for (const auto& c : cases) {
        player.reset();
        player.setAuthenticationMode(c.mode);
        int answers = 0;
        bool offered = false;
        bool failed = false;
        player.setAuthenticateHandler(
            [&](std::shared_ptr<host::ViewController> view, const std::string* error) {
                ++answers;
                offered = view != nullptr;
                failed = error != nullptr;
            });
        // The handler is not called from setAuthenticateHandler itself; its answer arrives only
        // during a later refresh.
        EXPECT_EQ(answers, 0);
        // Two refreshes are run but exactly one answer is expected, so an extra turn must not
        // repeat it.
        host::RunLoop::main().runRefreshes(2);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(player.isAuthenticated(), c.authenticated);
        EXPECT_EQ(offered, c.offersView);
        EXPECT_EQ(failed, c.error);
    }
    // A reset forgets a request under way.
    player.reset();
    int late = 0;
    player.setAuthenticateHandler(
        [&](std::shared_ptr<host::ViewController>, const std::string*) { ++late; });
    // Resetting after the handler is set but before any refresh must cancel the pending answer, so
    // late stays 0.
    player.reset();
    host::RunLoop::main().runRefreshes(1);
    EXPECT_EQ(late, 0);
    EXPECT_FALSE(player.isAuthenticated());
}

TEST(services_ViewController, PresentsOneAtATimeAndCompletesOnTheNextTurn) {
    auto root = std::make_shared<host::ViewController>();
    auto first = std::make_shared<host::ViewController>();
    auto second = std::make_shared<host::ViewController>();
    std::vector<std::string> done;
    // Only one controller can be presented from root at a time; a second request returns false and
    // its completion never runs.
    EXPECT_TRUE(root->presentViewController(first, true, [&] { done.push_back("presented"); }));
    EXPECT_FALSE(root->presentViewController(second, true, [&] { done.push_back("second"); }));
    // A controller already presented by root cannot also be presented by another controller.
    EXPECT_FALSE(second->presentViewController(first, false, nullptr));
    EXPECT_EQ(root->getPresentedViewController(), first.get());
    EXPECT_EQ(first->getPresentingViewController(), root.get());
    // Completions are deferred to the next refresh, not run inside presentViewController.
    EXPECT_TRUE(done.empty());
    host::RunLoop::main().runRefreshes(1);
    EXPECT_EQ(done, std::vector<std::string>{"presented"});

    // The presented controller may ask for its own dismissal.
    std::weak_ptr<host::ViewController> gone = first;
    // Dismissal asked for by the presented controller clears root's link at once. The controller
    // stays alive until its completion runs on the next refresh, and only then is it released,
    // which gone.expired() checks.
    first->dismissViewControllerAnimated(true, [&] { done.push_back("dismissed"); });
    // Dropping the test's own reference shows that the pending dismissal holds the controller
    // until the completion runs.
    first.reset();
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
    EXPECT_FALSE(gone.expired());
    host::RunLoop::main().runRefreshes(1);
    EXPECT_EQ(done, (std::vector<std::string>{"presented", "dismissed"}));
    EXPECT_TRUE(gone.expired());
}

TEST(services_KitConfig, TheKitSeesWhichSettingsAreThereAndNeverWhat) {
    // The JsonSettings test shows this nesting parses without error, but like "[]" its root is an
    // array, so the config must come back unreadable.
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    // Each flag only says whether a setting is present with a usable value, never the value
    // itself. A non-empty string counts for APIKey, id and signature, and an object counts for
    // ads; an empty string, a number, null or an array read as absent. Sections are looked for
    // only under "ios".
    const struct {
        const char* name;
        std::string json;
        bool readable, key, id, signature, ads;
    } cases[] = {
        {"all", R"({"ios":{"FlurryAnalytics":{"APIKey":"k"},
            "Chartboost":{"id":"i","signature":"s","ads":{}}}})",
         true, true, true, true, true},
        {"empty texts and wrong types", R"({"ios":{"FlurryAnalytics":{"APIKey":""},
            "Chartboost":{"id":5,"signature":null,"ads":[]}}})",
         true, false, false, false, false},
        {"sections outside ios", R"({"FlurryAnalytics":{"APIKey":"k"}})", true, false, false, false,
         false},
        {"array root", "[]", false, false, false, false, false},
        {"deep", deep, false, false, false, false, false},
        {"broken", "{\"ios\":", false, false, false, false, false},
        {"empty", "", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const host::KitConfig config = host::KitConfig::parse(c.json.data(), c.json.size());
        EXPECT_EQ(config.readable, c.readable);
        EXPECT_EQ(config.analyticsKey, c.key);
        EXPECT_EQ(config.adId, c.id);
        EXPECT_EQ(config.adSignature, c.signature);
        EXPECT_EQ(config.adAds, c.ads);
    }
}

TEST(services_URLOpener, AnAbsoluteURLIsKeptPrintedAndJournaled) {
    TempBundle folders;
    // The journal is shared across tests, so it is cleared first; afterwards it must hold exactly
    // the one accepted call.
    host::ServiceJournal::shared().clear();
    EXPECT_TRUE(host::openURL("itms://store.example.com/us/app/id1?mt=8"));
    // Text without a scheme is refused and not journaled, and so is a null pointer.
    EXPECT_FALSE(host::openURL("store.example.com/no/scheme"));
    EXPECT_FALSE(host::openURL(nullptr));
    const auto opened = host::ServiceJournal::shared().callsNamed("openURL");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].arguments,
              std::vector<std::string>{"itms://store.example.com/us/app/id1?mt=8"});
}

/// Records the lifecycle messages the application sends.
class LifecycleDelegate : public host::ApplicationDelegate {
public:
    // Returning true reports a successful launch; only the four lifecycle messages are recorded.
    bool applicationDidFinishLaunching(host::Window&) override { return true; }
    void applicationWillResignActive() override { heard.push_back("resign"); }
    void applicationDidBecomeActive() override { heard.push_back("active"); }
    void applicationDidEnterBackground() override { heard.push_back("background"); }
    void applicationWillEnterForeground() override { heard.push_back("foreground"); }

    // Messages in arrival order; each step clears this list before pushing its events.
    std::vector<std::string> heard;
};

// Builds a zero-initialized window event of the given subtype, so fields such as the window id
// stay zero.
SDL_Event windowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

TEST(startup_HostLifecycle, MinimiseAndFocusChangesReachTheApplicationOncePerChange) {
    // The driver must be chosen before the first window is created; the last argument overwrites
    // any value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::unique_ptr<host::Window> window =
        host::Window::createWindowed(host::makeRect(0, 0, 64, 96), "lifecycle");
    // Without a window the events cannot be handled, so the test is skipped rather than failed.
    if (!window) {
        GTEST_SKIP() << "SDL's offscreen video driver gives no window here";
    }
    LifecycleDelegate delegate;
    host::Application& application = host::Application::sharedApplication();
    application.setDelegate(&delegate);
    // Minimising after losing focus adds no second resign, and a second minimise reports nothing.
    // Losing or gaining focus alone also reports background or foreground. Resign always comes
    // before background, and foreground before active.
    const struct {
        std::vector<Uint8> events;
        std::vector<std::string> heard;
    } steps[] = {
        {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}, {"resign", "background"}},
        {{SDL_WINDOWEVENT_MINIMIZED}, {}},
        {{SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}, {"foreground", "active"}},
        {{SDL_WINDOWEVENT_FOCUS_LOST}, {"resign", "background"}},
        {{SDL_WINDOWEVENT_FOCUS_GAINED}, {"foreground", "active"}},
    };
    for (const auto& step : steps) {
        delegate.heard.clear();
        for (Uint8 what : step.events) {
            SDL_Event event = windowEvent(what);
            SDL_PushEvent(&event);
        }
        // One refresh drains every event pushed for this step.
        host::RunLoop::main().runOneRefresh();
        EXPECT_EQ(delegate.heard, step.heard);
    }
    // The delegate lives in this stack frame, so it is unset to keep the shared application from
    // pointing at it after the test returns.
    application.setDelegate(nullptr);
}

TEST(startup_HostLifecycle, TapScriptsCarryLifecycleSteps) {
    // The step with no frame number and the one with a non-numeric frame are dropped, leaving two.
    // Each kept step lands on the frame given after its keyword.
    const host::InputScript script =
        host::InputScript::parse("background 3\nforeground 9\nbackground\nforeground x\n");
    ASSERT_EQ(script.getSteps().size(), 2u);
    EXPECT_EQ(script.eventsForFrame(3).at(0).kind, host::InputEvent::Kind::EnterBackground);
    EXPECT_EQ(script.eventsForFrame(9).at(0).kind, host::InputEvent::Kind::EnterForeground);
}

}  // namespace
