#pragma once

#include "engine/math/Vec3.h"

namespace engine {

/// A plane: points p with normal · p + distance = 0. The default is the z = 0 plane.
class Plane {
public:
    Vec3 normal;
    float distance;

    constexpr Plane() : normal(0.0f, 0.0f, 1.0f), distance(0.0f) {}
};

}  // namespace engine
