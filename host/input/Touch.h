#pragma once

#include <cstdint>

#include "host/Geometry.h"

namespace host {

/// One finger on the screen: a stable identity for as long as it stays down and where it is in
/// the receiving view's points (origin at the top left).
struct Touch {
    std::intptr_t identity = 0;
    Point locationInView;
};

}  // namespace host
