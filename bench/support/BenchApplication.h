#pragma once

#include "engine/platform/ios/Application.h"

namespace bench {

/// The application object a benchmark program needs for the Director; it launches at once and
/// does nothing on the way into or out of the background.
class BenchApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

}  // namespace bench
