#pragma once

struct SDL_Window;

namespace host {

// The SDL window that new GL contexts draw for: set while a windowed Window exists.

SDL_Window* sdlGLWindow();
void setSdlGLWindow(SDL_Window* window);

}  // namespace host
