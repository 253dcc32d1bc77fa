#pragma once

#include <cstdint>
#include <limits>

#include "host/Geometry.h"
#include "host/input/InputEvent.h"

union SDL_Event;

namespace host {

/// The identity of the one touch the left mouse button makes.
constexpr std::intptr_t kMouseTouchIdentity = std::numeric_limits<std::intptr_t>::min();

/// What one SDL event means as touch input for a window of windowSize points: the left mouse
/// button down, moving while held and up make one touch (kMouseTouchIdentity); fingers make
/// touches keyed by their finger id, their normalised positions scaled to the window; losing the
/// keyboard focus cancels every held touch. Mouse events that SDL made up from fingers are
/// skipped, since the fingers arrive themselves. Everything else is InputEvent::Kind::None.
InputEvent translateSdlEvent(const SDL_Event& event, const Size& windowSize);

}  // namespace host
