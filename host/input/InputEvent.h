#pragma once

#include <cstdint>

#include "host/Geometry.h"

namespace host {

enum class TouchPhase {
    Began = 0,
    Moved = 1,
    Ended = 2,
    Cancelled = 3,
};

/// One step of the platform's input as a window receives it: a touch changing phase at a place
/// in window points (origin at the top left), or every held touch cancelled at once (the window
/// lost the focus), or the application sent to the background or brought back (a headless
/// script's lifecycle steps). Anything else the platform reports is None.
struct InputEvent {
    enum class Kind {
        None,
        Touch,
        CancelAll,
        EnterBackground,
        EnterForeground,
    };

    Kind kind = Kind::None;
    TouchPhase phase = TouchPhase::Began;
    std::intptr_t identity = 0;
    Point location;
};

}  // namespace host
