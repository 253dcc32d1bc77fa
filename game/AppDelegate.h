#pragma once

#include "engine/platform/ios/Application.h"

/// The game's application object: one global instance, constructed before main runs.
class AppDelegate : public engine::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;
};
