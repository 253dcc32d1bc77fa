#include "host/Window.h"

#include <SDL.h>

#include <cmath>

#include "host/Application.h"
#include "host/InputRouter.h"
#include "host/InputSdl.h"
#include "host/PlatformLog.h"
#include "host/RunLoop.h"
#include "host/SdlGLWindow.h"

namespace host {

struct Window::Native {
    SDL_Window* window = nullptr;
    std::unique_ptr<InputRouter> input;
};

namespace {

/// One refresh's worth of SDL events: closing the window ends the run, hiding and showing it
/// sends the application to the background and back, and the mouse and fingers touch its views.
void pumpSdlEvents(Window::Native& native) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(native.window, &width, &height);
    const Size windowSize{static_cast<double>(width), static_cast<double>(height)};
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        native.input->deliver(translateSdlEvent(event, windowSize));
        if (event.type == SDL_QUIT) {
            RunLoop::main().stop();
        } else if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                Application::sharedApplication().enterBackground();
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED) {
                Application::sharedApplication().enterForeground();
            }
        }
    }
}

}  // namespace

Window::Window(const Rect& frame) : View(frame) {}

std::unique_ptr<Window> Window::createHeadless(const Rect& frame) {
    return std::unique_ptr<Window>(new Window(frame));
}

std::unique_ptr<Window> Window::createWindowed(const Rect& frame, const std::string& title) {
    if (sdlGLWindow()) {
        platformLog("a windowed window exists already");
        return nullptr;
    }
    const int width = static_cast<int>(std::lround(frame.size.width));
    const int height = static_cast<int>(std::lround(frame.size.height));
    if (width <= 0 || height <= 0) {
        platformLog("a window needs a size (%dx%d)", width, height);
        return nullptr;
    }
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

    std::unique_ptr<Window> window(new Window(frame));
    window->_native = std::make_unique<Native>();
    window->_native->window = sdlWindow;
    window->_native->input = std::make_unique<InputRouter>(*window);
    setSdlGLWindow(sdlWindow);
    RunLoop::main().setInputPump([native = window->_native.get()] { pumpSdlEvents(*native); });
    return window;
}

Window::~Window() {
    // The views (and the GL contexts they own) go first, while the SDL window is still there.
    removeAllSubviews();
    RunLoop::main().removeWindow(this);
    if (_native) {
        RunLoop::main().setInputPump(nullptr);
        setSdlGLWindow(nullptr);
        SDL_DestroyWindow(_native->window);
    }
}

void Window::makeKeyAndVisible() {
    if (_visible) {
        return;
    }
    _visible = true;
    if (_native) {
        SDL_ShowWindow(_native->window);
    }
    RunLoop::main().addWindow(this);
}

}  // namespace host
