/*
 * Fills dst from m by letting the matrix's getRotation write the quaternion.
 */
#include "engine/core/Quaternion.h"

#include "engine/core/Mat4.h"

namespace engine {

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) {
    m.getRotation(dst);
}

}  // namespace engine
