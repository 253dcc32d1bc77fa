#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/Geometry.h"
#include "host/input/InputScript.h"

namespace host {

class Window;

/// Orientations of the interface, with the platform's values.
enum class InterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

/// The program's application delegate: told of launch and of the application's lifecycle.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    /// Launch: set up the program and put its views into window, which is not yet visible.
    /// False ends the program without a run.
    virtual bool applicationDidFinishLaunching(Window& window) = 0;
    virtual void applicationWillResignActive() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    /// The run is over. Everything that holds on to the window's views must let go of them here:
    /// the window and its views are destroyed right after this returns.
    virtual void applicationWillTerminate() {}
};

using ApplicationDelegateFactory = std::function<std::unique_ptr<ApplicationDelegate>()>;

/// Registers a delegate class under its name; false when the name is taken or empty.
bool registerApplicationDelegate(const std::string& className, ApplicationDelegateFactory factory);
/// A new delegate of the class registered under className, or null.
std::unique_ptr<ApplicationDelegate> createApplicationDelegate(const std::string& className);

/// Registers the delegate class Class under its own name at static initialisation.
#define HOST_REGISTER_APPLICATION_DELEGATE(Class)                 \
    static const bool hostApplicationDelegateRegistered_##Class = \
        ::host::registerApplicationDelegate(                      \
            #Class, []() { return std::unique_ptr<::host::ApplicationDelegate>(new Class()); })

/// How the program runs.
struct ApplicationConfig {
    /// Headless: no window on the desktop, a virtual clock, and `frames` refreshes run at once.
    /// Windowed: an SDL2 window, refreshes at 60 per second until the window is closed.
    bool headless = true;
    long long frames = 60;
    /// Headless: after each refresh listed (counted from 1), the picture presented last is
    /// written to screenshotDir as "frame-NNNN.png".
    std::string screenshotDir;
    std::vector<long long> screenshotFrames;
    /// Headless: the touches the window receives and the trips to the background and back, each
    /// at its refresh (counted from 1).
    InputScript touchScript;
    /// Headless: a scripted player, asked at the start of every refresh (counted from 1), before
    /// that refresh's steps are delivered; it may add steps to the script, from that refresh on.
    std::function<void(long long refresh, InputScript& script)> inputPlayer;
    /// The window's size in points and the screen's pixels per point.
    Size windowSize{640, 960};
    double screenScale = 1.0;
    std::string title;
};

/// The program's application object: the state the platform keeps for the whole run.
class Application {
public:
    static Application& sharedApplication();

    /// The delegate of the running application, or null.
    ApplicationDelegate* getDelegate() const { return _delegate; }
    /// Replaces the delegate (not owned); applicationMain sets the one it made for the run.
    void setDelegate(ApplicationDelegate* delegate) { _delegate = delegate; }

    /// The window was hidden (resign active, then enter background) or shown again (enter
    /// foreground, then become active); the delegate hears of each change once.
    void enterBackground();
    void enterForeground();

    InterfaceOrientation getStatusBarOrientation() const { return _statusBarOrientation; }
    void setStatusBarOrientation(InterfaceOrientation orientation) {
        _statusBarOrientation = orientation;
    }

private:
    friend int applicationMain(int, char*[], const char*, const ApplicationConfig&);
    Application() = default;

    ApplicationDelegate* _delegate = nullptr;
    bool _inBackground = false;
    InterfaceOrientation _statusBarOrientation = InterfaceOrientation::Portrait;
};

/// Runs the program: creates the delegate registered as delegateClassName and the window the
/// config asks for, calls the delegate's launch handler with the window, makes the window
/// visible, runs the main run loop (headless: config.frames refreshes; windowed: until the
/// window is closed), then calls applicationWillTerminate and destroys window and delegate.
/// When the launch handler answers false, the window is never shown and no refresh runs; the
/// delegate still hears applicationWillTerminate. Returns 0, or 1 when the delegate is unknown,
/// the window cannot be made, the launch fails, or a screenshot cannot be written.
int applicationMain(int argc, char* argv[], const char* delegateClassName,
                    const ApplicationConfig& config);

}  // namespace host
