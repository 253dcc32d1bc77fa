/*
 * Runs host::applicationMain end to end with delegates registered by name, then checks its exit
 * code, the display-link count left on the main run loop and the PNG files written to a folder of
 * the test's own. Each delegate writes what it saw into the global gRecord, which SetUp resets
 * before each run. DrawingDelegate adds a SurfaceView whose layout sizes its renderbuffer from its
 * layer, and drives a display link that clears each frame to a grey set by the frame number.
 * IdleDelegate presents nothing, and FailingDelegate schedules a link and then reports a failed
 * launch. TearDown puts back the screen scale and the real clock, which a run leaves changed for
 * the whole process.
 */
#include "host/app/Application.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/app/Clock.h"
#include "host/app/DisplayLink.h"
#include "host/app/RunLoop.h"
#include "host/gl/GLContext.h"
#include "host/gl/Screen.h"
#include "host/gl/Window.h"
#include "tests/support/TempBundle.h"

namespace {

/// What the test delegates saw.
struct Record {
    // -1 means no frame was drawn; the first frame replaces it with the number of layouts seen by
    // then.
    int layoutsBeforeFirstFrame = -1;
    int layouts = 0;
    int frames = 0;
    bool terminated = false;
    bool windowWasHeadless = false;
    bool becameActive = false;
    bool windowWasShown = false;
};
// Every delegate and test here shares this record, so each test reads only what its own run wrote
// after SetUp cleared it.
Record gRecord;

/// A view with a GL surface of its own, sized from its layer at each layout.
class SurfaceView : public host::View {
public:
    // The renderbuffer gets no storage here; layoutSubviews allocates it from the layer, so a
    // frame drawn before any layout would have nothing to render into.
    explicit SurfaceView(const host::Rect& frame) : host::View(frame) {
        context = host::GLContext::create(host::RenderingAPI::OpenGLES2);
        context->makeCurrent();
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffer);
    }
    ~SurfaceView() override {
        context->makeCurrent();
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
    }
    // Each layout reallocates the storage at the layer's pixel size and matches the viewport to
    // it, so a 40 × 30 window at scale 2 renders 80 × 60, the size the first test reads back.
    void layoutSubviews() override {
        ++gRecord.layouts;
        context->renderbufferStorage(GL_RENDERBUFFER, &getLayer());
        glViewport(0, 0, getLayer().getPixelWidth(), getLayer().getPixelHeight());
    }

    // Owned by the view; the destructor makes it current again so the framebuffer and renderbuffer
    // are deleted in the context that created them.
    std::unique_ptr<host::GLContext> context;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
};

/// Draws frame n in the grey 10 × n and presents it.
class DrawingDelegate : public host::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching(host::Window& window) override {
        gRecord.windowWasHeadless = !window.isWindowed();
        auto* view = static_cast<SurfaceView*>(
            window.addSubview(std::make_unique<SurfaceView>(window.getBounds())));
        view->setContentScaleFactor(host::Screen::mainScreen().getScale());
        _link = host::DisplayLink::create([view](host::DisplayLink&) {
            // Post-increment: the first call sees 0, stores the layout count at that moment, and
            // leaves frames at 1, so frame n draws with frames equal to n.
            if (gRecord.frames++ == 0) {
                gRecord.layoutsBeforeFirstFrame = gRecord.layouts;
            }
            // The product is an int, then divided as a float: frame 3 gives 30 / 255, which the
            // saved PNG reads back as a red byte of 30.
            const float grey = gRecord.frames * 10 / 255.0f;
            glClearColor(grey, grey, grey, 0.0f);  // the file is opaque all the same
            glClear(GL_COLOR_BUFFER_BIT);
            view->context->presentRenderbuffer(GL_RENDERBUFFER);
        });
        _link->addToRunLoop(host::RunLoop::main());
        window.makeKeyAndVisible();
        return true;
    }
    void applicationWillTerminate() override {
        // Invalidating here removes the link from the main run loop, which the test checks with
        // getDisplayLinkCount after the run.
        _link->invalidate();
        gRecord.terminated = true;
    }

private:
    std::shared_ptr<host::DisplayLink> _link;
};
HOST_REGISTER_APPLICATION_DELEGATE(DrawingDelegate);

/// Launches and presents nothing.
class IdleDelegate : public host::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching(host::Window&) override { return true; }
};
HOST_REGISTER_APPLICATION_DELEGATE(IdleDelegate);

/// Starts a display link, then answers that the launch failed.
class FailingDelegate : public host::ApplicationDelegate {
public:
    // Schedules a link and then answers false, so the test can check that a refused launch fires
    // no frame, never becomes active, still calls applicationWillTerminate and leaves no link
    // behind.
    bool applicationDidFinishLaunching(host::Window& window) override {
        _window = &window;
        _link = host::DisplayLink::create([](host::DisplayLink&) { ++gRecord.frames; });
        _link->addToRunLoop(host::RunLoop::main());
        return false;
    }
    void applicationDidBecomeActive() override { gRecord.becameActive = true; }
    void applicationWillTerminate() override {
        // The test expects false: the window of a refused launch is never made key.
        gRecord.windowWasShown = _window->isKeyWindow();
        _link->invalidate();
        gRecord.terminated = true;
    }

private:
    host::Window* _window = nullptr;
    std::shared_ptr<host::DisplayLink> _link;
};
HOST_REGISTER_APPLICATION_DELEGATE(FailingDelegate);

class ApplicationMain : public ::testing::Test {
protected:
    // The folder is named after the current test and emptied first, so files left by an earlier
    // run cannot satisfy the exists checks.
    void SetUp() override {
        gRecord = Record();
        folder = std::filesystem::path(processTemporaryFolder()) /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        host::Screen::mainScreen().setScale(1.0);
        host::Clock::setVirtual(false);
    }

    // Uses libpng's simplified API: begin reads the header, the format is then set to RGBA so each
    // pixel takes 4 bytes, PNG_IMAGE_SIZE sizes the buffer, and a row stride of 0 means rows are
    // packed. Returns false when the file is missing or cannot be decoded.
    static bool readPng(const std::filesystem::path& path, host::PixelImage* image) {
        png_image png;
        std::memset(&png, 0, sizeof(png));
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&png, path.c_str())) {
            return false;
        }
        png.format = PNG_FORMAT_RGBA;
        image->width = static_cast<int>(png.width);
        image->height = static_cast<int>(png.height);
        image->rgba.resize(PNG_IMAGE_SIZE(png));
        return png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr) != 0;
    }

    std::filesystem::path folder;
    // A single program name followed by the terminating null, passed with an argc of 1.
    char* argv[2] = {const_cast<char*>("test"), nullptr};
};

TEST_F(ApplicationMain, HeadlessRunDrawsTheFramesAndWritesTheListedOnes) {
    host::ApplicationConfig config;
    config.headless = true;
    config.frames = 4;
    config.screenshotDir = folder.string();
    // Frames are listed out of order and include 99, past the 4 frames run; the run still returns
    // 0, writes frames 1 and 3 only, and writes no file for 99.
    config.screenshotFrames = {3, 1, 99};
    config.windowSize = host::Size{40, 30};
    config.screenScale = 2.0;
    // The virtual refresh count is process-wide, so only its change is checked: one refresh per
    // frame, 4 in all.
    const long long clockBefore = host::Clock::virtualRefreshes();

    EXPECT_EQ(host::applicationMain(1, argv, "DrawingDelegate", config), 0);

    EXPECT_TRUE(gRecord.windowWasHeadless);
    EXPECT_EQ(gRecord.frames, 4);
    EXPECT_EQ(gRecord.layoutsBeforeFirstFrame, 1);  // surfaces are sized before the first frame
    EXPECT_TRUE(gRecord.terminated);
    EXPECT_TRUE(host::Clock::isVirtual());
    EXPECT_EQ(host::Clock::virtualRefreshes() - clockBefore, 4);
    EXPECT_EQ(host::RunLoop::main().getDisplayLinkCount(), 0u);

    for (int frame : {1, 3}) {
        host::PixelImage image;
        char name[32];
        // %04d pads to four digits, so frame 3 is read from frame-0003.png.
        std::snprintf(name, sizeof(name), "frame-%04d.png", frame);
        ASSERT_TRUE(readPng(folder / name, &image)) << name;
        EXPECT_EQ(image.width, 80);
        EXPECT_EQ(image.height, 60);
        EXPECT_EQ(image.pixel(10, 10)[0], frame * 10);
        // Alpha comes back as 255 even though frames clear with alpha 0.
        EXPECT_EQ(image.pixel(10, 10)[3], 255);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-0002.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-0099.png"));
}

// Each run returns 1: an unknown name, a null name, a scale of 1.5, and a listed screenshot that
// the delegate never presents, which also leaves no file.
TEST_F(ApplicationMain, UnknownDelegateBadScaleAndMissingPicturesAreFailures) {
    host::ApplicationConfig config;
    config.frames = 2;
    EXPECT_EQ(host::applicationMain(1, argv, "NoSuchController", config), 1);
    EXPECT_EQ(host::applicationMain(1, argv, nullptr, config), 1);

    config.screenScale = 1.5;
    EXPECT_EQ(host::applicationMain(1, argv, "IdleDelegate", config), 1);

    config.screenScale = 1.0;
    config.screenshotDir = folder.string();
    config.screenshotFrames = {1};
    EXPECT_EQ(host::applicationMain(1, argv, "IdleDelegate", config), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-0001.png"));
}

TEST_F(ApplicationMain, AFailedLaunchShowsAndRunsNothingAndStillTerminates) {
    host::ApplicationConfig config;
    config.frames = 3;
    config.screenshotDir = folder.string();
    config.screenshotFrames = {1};

    EXPECT_EQ(host::applicationMain(1, argv, "FailingDelegate", config), 1);

    EXPECT_EQ(gRecord.frames, 0);
    EXPECT_FALSE(gRecord.becameActive);
    EXPECT_FALSE(gRecord.windowWasShown);
    EXPECT_TRUE(gRecord.terminated);
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-0001.png"));
    EXPECT_EQ(host::RunLoop::main().getDisplayLinkCount(), 0u);
}

// The names are already taken by the registrations above, and an empty name is refused too;
// creating a delegate by an unknown name returns null.
TEST(ApplicationDelegateRegistry, NamesAreTakenOnce) {
    EXPECT_FALSE(host::registerApplicationDelegate("IdleDelegate", [] {
        return std::unique_ptr<host::ApplicationDelegate>(new IdleDelegate());
    }));
    EXPECT_FALSE(host::registerApplicationDelegate(
        "", [] { return std::unique_ptr<host::ApplicationDelegate>(new IdleDelegate()); }));
    EXPECT_NE(host::createApplicationDelegate("IdleDelegate"), nullptr);
    EXPECT_EQ(host::createApplicationDelegate("Missing"), nullptr);
}

}  // namespace
