#pragma once

#include "engine/math/Rect.h"

namespace engine {

/// Where the on-screen keyboard was and will be (design units) and how long its move takes.
struct KeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

}  // namespace engine
