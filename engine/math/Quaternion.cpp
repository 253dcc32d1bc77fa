/*
 * Reads a quaternion from a matrix through Mat4's rotation extraction.
 */
#include "engine/math/Quaternion.h"

#include "engine/math/Mat4.h"

namespace engine {

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) {
    m.getRotation(dst);
}

}  // namespace engine
