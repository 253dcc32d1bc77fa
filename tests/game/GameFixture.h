#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/platform/ios/CCDirectorCaller.h"
#include "game/AppController.h"
#include "game/AppDelegate.h"
#include "host/app/Application.h"
#include "host/app/Clock.h"
#include "host/app/Device.h"
#include "host/app/RunLoop.h"
#include "host/gl/Window.h"
#include "host/services/AdPlugin.h"
#include "host/services/AnalyticsPlugin.h"
#include "host/services/LeaderboardViewController.h"
#include "host/services/LocalPlayer.h"
#include "host/services/ServiceJournal.h"
#include "tests/support/ShippedResources.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"

/// The game as the platform starts it: a temporary bundle and user folders, the game's
/// application object, and AppController launched into a headless window of the size asked for
/// (points, one pixel each), on the virtual clock. The services' stand-ins and the sound start
/// afresh.
class GameFixture : public ::testing::Test {
protected:
    GameFixture() {
        linkShippedResources(bundle.root());
        host::Clock::setVirtual(true);
        host::Clock::setVirtualRefreshes(1000);
        resetServices();
    }

    ~GameFixture() override {
        terminate();
        resetServices();
        host::Clock::setVirtual(false);
    }

    /// Replaces a shipped file of the bundle with these bytes (the link goes, the shipped file
    /// stays as it is).
    void replaceResource(const std::string& relative, const std::string& contents) {
        bundle.writeFile(relative, contents);
    }

    static void resetServices() {
        host::ServiceJournal::shared().clear();
        host::LocalPlayer::localPlayer().reset();
        host::AnalyticsPlugin::reset();
        host::AdPlugin::reset();
        host::LeaderboardViewController::setHoldOpen(false);
        host::Device::currentDevice().setUserInterfaceIdiom(host::UserInterfaceIdiom::Phone);
    }

    /// Launches the game as the platform does; the launch's work is done when this returns.
    void launch(double height = 960, double width = 640) {
        window = host::Window::createHeadless(host::makeRect(0, 0, width, height));
        host::Application::sharedApplication().setDelegate(&controller);
        ASSERT_TRUE(controller.applicationDidFinishLaunching(*window));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    /// Ends the game as the platform does when the run is over.
    void terminate() {
        if (!window) {
            return;
        }
        controller.applicationWillTerminate();
        CCDirectorCaller::destroy();
        host::Application::sharedApplication().setDelegate(nullptr);
        window.reset();
        // Work queued for the next turn belongs to the game that ended.
        host::RunLoop::main().runRefreshes(1);
    }

    /// n display refreshes of the main run loop, 1/60 s each.
    static void runFrames(long long n) { host::RunLoop::main().runRefreshes(n); }

    static engine::Director* director() { return engine::Director::getInstance(); }

    // Made first and gone last: the game's music and effects end with the test.
    SoundGuard soundGuard;
    TempBundle bundle;
    AppDelegate app;
    AppController controller;
    std::unique_ptr<host::Window> window;
};
