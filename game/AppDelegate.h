#pragma once

#include <string>

#include "engine/platform/ios/Application.h"

/// The game's application object: one global instance, constructed before main runs. It sets
/// the engine up for the game, writes the settings of a first run, starts the platform services,
/// loads the screens' files and shows the main menu; a launch that cannot (a file missing or
/// damaged) prints one line naming the file on standard error and fails. It pauses the game
/// while the application is in the background.
class AppDelegate : public engine::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;

    /// The settings of a first run, then the platform services.
    void setupEnvironment();
};

/// Puts directory's resolution folder ("hdpi" for a frame taller than 1024 pixels, else "mdpi")
/// in front of the search paths, unless they hold it already, and sets the matching content
/// scale (2 or 1). directory ends in "/".
void setupImagesPath(const std::string& directory);
