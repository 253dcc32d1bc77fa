#include "game/AppController.h"

#include <memory>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/platform/ios/Application.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "game/RootViewController.h"
#include "host/gl/Window.h"

bool AppController::applicationDidFinishLaunching(host::Window& window) {
    engine::Application* app = engine::Application::getInstance();
    app->initGLContextAttrs();
    engine::GLViewImpl::convertAttrs();

    std::unique_ptr<CCEAGLView> eaglView =
        CCEAGLView::viewWithFrame(window.getBounds(), engine::GLViewImpl::getPixelFormat(),
                                  engine::GLViewImpl::getDepthFormat(), false, nullptr, false, 0);
    if (eaglView == nullptr) {
        return false;
    }
    // One touch at a time reaches the game.
    eaglView->setMultipleTouchEnabled(false);
    auto* view = static_cast<CCEAGLView*>(window.addSubview(std::move(eaglView)));

    auto controller = std::make_shared<RootViewController>();
    controller->setWantsFullScreenLayout(true);
    controller->setView(view);
    _viewController = controller.get();
    window.setRootViewController(std::move(controller));
    window.makeKeyAndVisible();

    engine::GLViewImpl* glview = engine::GLViewImpl::createWithEAGLView(view);
    engine::Director::getInstance()->setGLView(glview);

    // A game that cannot show its first screen has said why, and the program ends.
    return app->run() == 0;
}

void AppController::applicationDidEnterBackground() {
    engine::Application::getInstance()->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground() {
    engine::Application::getInstance()->applicationWillEnterForeground();
}

void AppController::applicationWillTerminate() {
    // The window and its views go next: the engine lets go of its view and its objects now, so
    // nothing engine-side is released during static destruction.
    engine::Director* director = engine::Director::getInstance();
    director->end();
    director->mainLoop();
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    _viewController = nullptr;
}

void AppController::leaderboardViewControllerDidFinish(host::LeaderboardViewController*) {
    if (_viewController != nullptr) {
        _viewController->dismissViewControllerAnimated(true, [] {});
    }
}

void AppController::achievementViewControllerDidFinish(host::ViewController*) {
    if (_viewController != nullptr) {
        _viewController->dismissViewControllerAnimated(true, [] {});
    }
}
