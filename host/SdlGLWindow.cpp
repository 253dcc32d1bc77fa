/*
 * Keeps one process-wide SDL window pointer behind a plain getter and setter, with no locking.
 */
#include "host/SdlGLWindow.h"

namespace host {

namespace {
SDL_Window* gWindow = nullptr;
}

SDL_Window* sdlGLWindow() {
    return gWindow;
}

void setSdlGLWindow(SDL_Window* window) {
    gWindow = window;
}

}  // namespace host
