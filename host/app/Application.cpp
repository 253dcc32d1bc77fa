/*
 * Runs the program from start to end: it finds the delegate class in a registry filled at static
 * initialisation, sets up the screen, the screenshot folder and the window, then launches the
 * delegate. A successful launch goes on to runLaunched, which either steps a fixed number of
 * refreshes with scripted input and screenshots (headless) or runs the run loop until it stops
 * (windowed). Application holds a pointer to the delegate it does not own for the run, and passes
 * each background or foreground change to it once. The teardown order is the terminate callback,
 * the window, the application's pointer, then the delegate.
 */
#include "host/app/Application.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "host/app/Clock.h"
#include "host/app/PlatformLog.h"
#include "host/app/RunLoop.h"
#include "host/gl/GLContext.h"
#include "host/gl/PixelImage.h"
#include "host/gl/Screen.h"
#include "host/gl/Window.h"
#include "host/input/InputRouter.h"

namespace host {

namespace {

// A function-local static, so registrations made from other files' static initialisers find it
// built, whatever their initialisation order.
std::map<std::string, ApplicationDelegateFactory>& delegateRegistry() {
    static std::map<std::string, ApplicationDelegateFactory> registry;
    return registry;
}

/// Writes the picture presented last as frame-NNNN.png into folder.
bool writeScreenshot(const std::string& folder, long long frame) {
    // Reads back the picture from whichever context presented last; false when no context has
    // presented.
    GLContext* context = GLContext::lastPresentingContext();
    PixelImage image;
    if (!context || !context->capturePresented(&image)) {
        platformLog("frame %lld: nothing was presented to capture", frame);
        return false;
    }
    // The screen shows the picture as it is, whatever its alpha: so does the file.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        image.rgba[i] = 255;
    }
    char name[32];
    // Frame 7 becomes frame-0007.png; frames above 9999 simply get more digits, and 32 bytes hold
    // any long long with the prefix and suffix.
    std::snprintf(name, sizeof(name), "frame-%04lld.png", frame);
    return writePng(image, (std::filesystem::path(folder) / name).string());
}

/// The run after a launch that succeeded: the window shown, then config.frames refreshes
/// (headless) or the run loop until the window closes. Answers the exit status.
int runLaunched(Window& window, Application& application, ApplicationDelegate& delegate,
                const std::set<long long>& screenshotFrames, const std::string& screenshotDir,
                const ApplicationConfig& config) {
    window.makeKeyAndVisible();
    delegate.applicationDidBecomeActive();
    // The launch ends with a layout pass, so the views have their surfaces before the first
    // refresh.
    window.layoutIfNeeded();

    int status = 0;
    RunLoop& runLoop = RunLoop::main();
    if (config.headless) {
        // The script's steps of a refresh arrive before its display links fire, as input does.
        InputRouter input(window);
        long long inputFrame = 0;
        // A copy, because config is const here and the player may add steps to the script during
        // the run.
        InputScript script = config.touchScript;
        // With neither a script nor a player, no pump is installed and refreshes run with no input
        // step.
        if (!script.empty() || config.inputPlayer) {
            runLoop.setInputPump([&config, &script, &input, &inputFrame, &application] {
                // Raised on each pump call before anything else, so the first call asks for frame
                // 1, matching the script's counting from 1.
                ++inputFrame;
                if (config.inputPlayer) {
                    config.inputPlayer(inputFrame, script);
                }
                for (const InputEvent& event : script.eventsForFrame(inputFrame)) {
                    // Background and foreground steps go to the application rather than to the
                    // views, so the delegate hears the same callbacks as on a real trip.
                    if (event.kind == InputEvent::Kind::EnterBackground) {
                        application.enterBackground();
                    } else if (event.kind == InputEvent::Kind::EnterForeground) {
                        application.enterForeground();
                    } else {
                        input.deliver(event);
                    }
                }
            });
        }
        // refresh counts from 1 like screenshotFrames; a refresh that does not run ends the loop,
        // so later screenshots are not attempted.
        for (long long refresh = 1; refresh <= config.frames; ++refresh) {
            if (runLoop.runRefreshes(1) != 1) {
                break;
            }
            // A failed screenshot marks the run as failed but lets the remaining refreshes run.
            if (screenshotFrames.count(refresh) && !writeScreenshot(screenshotDir, refresh)) {
                status = 1;
            }
        }
        // Cleared before returning because the pump captures locals of this function by reference.
        runLoop.setInputPump(nullptr);
    } else {
        // Windowed: returns only once the run loop is stopped, which the window's SDL quit event
        // does.
        runLoop.run();
    }
    return status;
}

}  // namespace

bool registerApplicationDelegate(const std::string& className, ApplicationDelegateFactory factory) {
    if (className.empty() || !factory) {
        return false;
    }
    // emplace leaves an existing entry in place, so the first registration of a name wins and a
    // later one answers false.
    return delegateRegistry().emplace(className, std::move(factory)).second;
}

std::unique_ptr<ApplicationDelegate> createApplicationDelegate(const std::string& className) {
    auto it = delegateRegistry().find(className);
    if (it == delegateRegistry().end()) {
        return nullptr;
    }
    // Each call makes a new delegate from the stored factory.
    return it->second();
}

Application& Application::sharedApplication() {
    static Application instance;
    return instance;
}

void Application::enterBackground() {
    if (_inBackground || !_delegate) {
        return;
    }
    _inBackground = true;
    _delegate->applicationWillResignActive();
    _delegate->applicationDidEnterBackground();
}

void Application::enterForeground() {
    if (!_inBackground || !_delegate) {
        return;
    }
    _inBackground = false;
    _delegate->applicationWillEnterForeground();
    _delegate->applicationDidBecomeActive();
}

int applicationMain(int argc, char* argv[], const char* delegateClassName,
                    const ApplicationConfig& config) {
    // A null class name is looked up as the empty name, which registration never accepts, so it
    // ends in the unknown-delegate error.
    const std::string className = delegateClassName ? delegateClassName : "";
    std::unique_ptr<ApplicationDelegate> delegate = createApplicationDelegate(className);
    if (!delegate) {
        platformLog("no application delegate class named \"%s\"", className.c_str());
        return 1;
    }
    // Scale is set before size; either refusal ends the program before any window exists.
    if (!Screen::mainScreen().setScale(config.screenScale) ||
        !Screen::mainScreen().setSize(config.windowSize)) {
        platformLog("the screen cannot be %gx%g points at scale %g", config.windowSize.width,
                    config.windowSize.height, config.screenScale);
        return 1;
    }
    const std::set<long long> screenshotFrames(config.screenshotFrames.begin(),
                                               config.screenshotFrames.end());
    // With no folder given, screenshots go to the current directory.
    const std::string screenshotDir = config.screenshotDir.empty() ? "." : config.screenshotDir;
    // The folder is made only when a headless run will write into it.
    if (config.headless && !screenshotFrames.empty()) {
        std::error_code error;
        std::filesystem::create_directories(screenshotDir, error);
        if (error) {
            platformLog("screenshot folder %s cannot be made: %s", screenshotDir.c_str(),
                        error.message().c_str());
            return 1;
        }
    }

    const Rect frame = Screen::mainScreen().getBounds();
    std::unique_ptr<Window> window = config.headless ? Window::createHeadless(frame)
                                                     : Window::createWindowed(frame, config.title);
    if (!window) {
        return 1;
    }
    if (config.headless) {
        Clock::setVirtual(true);
    }

    Application& application = Application::sharedApplication();
    application._delegate = delegate.get();
    // Reset so a run starts in the foreground even if an earlier run left the application in the
    // background.
    application._inBackground = false;
    // A launch that fails has said why; nothing is shown or run, and the program still ends as
    // a run does, so whatever the launch made lets go of the window.
    const int status =
        delegate->applicationDidFinishLaunching(*window)
            ? runLaunched(*window, application, *delegate, screenshotFrames, screenshotDir, config)
            : 1;

    // Runs whether the launch succeeded or not, and before the window is destroyed, so the
    // delegate can let go of its views.
    delegate->applicationWillTerminate();
    window.reset();
    // Cleared before the delegate is destroyed, so getDelegate does not return a pointer to a
    // freed delegate after the run.
    application._delegate = nullptr;
    delegate.reset();
    return status;
}

}  // namespace host
