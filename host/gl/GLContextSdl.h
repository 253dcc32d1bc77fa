#pragma once

#include <memory>

#include "host/gl/GLContextBackend.h"

struct SDL_Window;

namespace host {

/// The display of contexts that draw for the SDL window and present to it.
std::unique_ptr<GLDisplay> createSdlGLDisplay(SDL_Window* window);

}  // namespace host
