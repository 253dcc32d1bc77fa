#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/Node.h"

namespace engine {

/// Sets the rotation that a turning action has reached at normalised time t: start + amount * t.
/// A node whose two rotation skews start equal and turn by equal amounts gets a plain rotation;
/// otherwise the skews are set apart, X first, so that they stay apart.
inline void setActionRotation(Node* target, bool is3D, const Vec3& start, const Vec3& amount,
                              float t) {
    if (is3D) {
        target->setRotation3D(
            Vec3(start.x + amount.x * t, start.y + amount.y * t, start.z + amount.z * t));
        return;
    }
    const float x = start.x + amount.x * t;
    const float y = start.y + amount.y * t;
    if (start.x == start.y && amount.x == amount.y) {
        target->setRotation(x);
    } else {
        target->setRotationSkewX(x);
        target->setRotationSkewY(y);
    }
}

/// The rotation a turning action starts from: the 3D rotation, or the two rotation skews.
inline Vec3 getActionRotation(const Node* target, bool is3D) {
    if (is3D) {
        return target->getRotation3D();
    }
    return Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0.0f);
}

}  // namespace engine
