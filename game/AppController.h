#pragma once

#include "host/Application.h"

/// The platform's application delegate: builds the window's GL view at launch, hands it to the
/// Director and runs the game's application object.
class AppController : public host::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching(host::Window& window) override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationWillTerminate() override;
};
