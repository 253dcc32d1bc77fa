// A windowed Window shown in an SDL2 window: its GL contexts draw for the SDL window, and its
// events reach the views at every refresh of the main run loop.

#include <SDL.h>

#include "host/app/Application.h"
#include "host/app/PlatformLog.h"
#include "host/app/RunLoop.h"
#include "host/gl/GLContextSdl.h"
#include "host/gl/Window.h"
#include "host/gl/WindowBackend.h"
#include "host/input/InputRouter.h"
#include "host/input/InputSdl.h"

namespace host {

namespace {

class SdlWindow : public WindowBackend {
public:
    SdlWindow(Window& window, SDL_Window* sdlWindow)
        : _window(sdlWindow),
          _input(std::make_unique<InputRouter>(window)),
          _glDisplay(createSdlGLDisplay(sdlWindow)) {
        setWindowGLDisplay(_glDisplay.get());
        RunLoop::main().setInputPump([this] { pumpEvents(); });
    }

    ~SdlWindow() override {
        RunLoop::main().setInputPump(nullptr);
        setWindowGLDisplay(nullptr);
        SDL_DestroyWindow(_window);
    }

    void show() override { SDL_ShowWindow(_window); }

private:
    /// One refresh's worth of SDL events: closing the window ends the run, minimising it or
    /// losing the focus sends the application to the background, restoring it or gaining the
    /// focus brings it back, and the mouse and fingers touch its
    /// views.
    void pumpEvents() {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(_window, &width, &height);
        const Size windowSize{static_cast<double>(width), static_cast<double>(height)};
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            _input->deliver(translateSdlEvent(event, windowSize));
            if (event.type == SDL_QUIT) {
                RunLoop::main().stop();
            } else if (event.type == SDL_WINDOWEVENT) {
                // The application hears of each change of state once, however many of these
                // events one change brings.
                const auto what = event.window.event;
                if (what == SDL_WINDOWEVENT_MINIMIZED || what == SDL_WINDOWEVENT_FOCUS_LOST) {
                    Application::sharedApplication().enterBackground();
                } else if (what == SDL_WINDOWEVENT_RESTORED ||
                           what == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    Application::sharedApplication().enterForeground();
                }
            }
        }
    }

    SDL_Window* _window;
    std::unique_ptr<InputRouter> _input;
    std::unique_ptr<GLDisplay> _glDisplay;
};

}  // namespace

std::unique_ptr<WindowBackend> createSdlWindowBackend(Window& window, int width, int height,
                                                      const std::string& title) {
    // On X11, SDL makes OpenGL ES contexts only through EGL; GLX would refuse the config.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Video and its GL driver, once up, stay up for the rest of the process, as the headless
    // display does: unloading a GL driver and loading it again gains nothing.
    static const bool videoReady = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            platformLog("no video: %s", SDL_GetError());
            return false;
        }
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            platformLog("no GL for the window: %s", SDL_GetError());
            return false;
        }
        return true;
    }();
    if (!videoReady) {
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* sdlWindow =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!sdlWindow) {
        platformLog("no window: %s", SDL_GetError());
        return nullptr;
    }
    // A window whose GL cannot be had is no use: find out now, while the caller can fall back.
    SDL_GLContext probe = SDL_GL_CreateContext(sdlWindow);
    if (!probe) {
        platformLog("the window has no OpenGL ES 2 context: %s", SDL_GetError());
        SDL_DestroyWindow(sdlWindow);
        return nullptr;
    }
    SDL_GL_MakeCurrent(sdlWindow, nullptr);
    SDL_GL_DeleteContext(probe);
    return std::make_unique<SdlWindow>(window, sdlWindow);
}

}  // namespace host
