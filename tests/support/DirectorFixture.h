#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/ios/Application.h"
#include "engine/platform/ios/GLView.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/TempBundle.h"

namespace engine {
namespace test {

/// An application object whose launch callback a test supplies.
class TestApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return launch ? launch() : true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    std::function<bool()> launch;
};

/// A GL view that records the Director's calls into it instead of drawing.
class RecordingGLView : public GLView {
public:
    explicit RecordingGLView(std::vector<std::string>* log, float width = 640, float height = 960)
        : _log(log) {
        setFrameSize(width, height);
    }

    void end() override {
        _log->push_back("end");
        release();
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { _log->push_back("swap"); }
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override { _log->push_back("poll"); }

private:
    std::vector<std::string>* _log;
};

/// A headless GL context, an application object, a temporary bundle and user folders, and a
/// virtual clock: the Director as the frame driver sees it. The Director is purged when the test
/// ends.
class DirectorFixture : public ::testing::Test {
protected:
    DirectorFixture();
    ~DirectorFixture() override;
    // Purges the Director while the test's own members still exist.
    void TearDown() override;

    TempBundle bundle;
    GLTestContext gl;
    TestApplication application;
};

}  // namespace test
}  // namespace engine
