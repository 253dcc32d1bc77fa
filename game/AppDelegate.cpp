#include "game/AppDelegate.h"

#include "engine/core/Director.h"
#include "engine/platform/ios/GLView.h"

void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttributes attributes = {8, 8, 8, 8, 24, 8};
    engine::GLView::setContextAttributes(attributes);
}

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Director* director = engine::Director::getInstance();
    director->getOpenGLView()->setDesignResolutionSize(640, 960,
                                                       engine::ResolutionPolicy::FIXED_WIDTH);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    // No scene yet: the frame loop runs and presents cleared frames.
    director->startAnimation();
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
}
