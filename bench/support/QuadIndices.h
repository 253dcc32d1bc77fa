#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <vector>

namespace bench {

/// The 16-bit indices of `quads` quads of four vertices each (bl, br, tl, tr), two triangles a
/// quad, in the order the engine's quad commands draw them.
inline std::vector<GLushort> quadIndices(std::size_t quads) {
    std::vector<GLushort> indices(quads * 6);
    for (std::size_t i = 0; i < quads; ++i) {
        const auto v = static_cast<GLushort>(i * 4);
        GLushort* quad = &indices[i * 6];
        quad[0] = v;
        quad[1] = static_cast<GLushort>(v + 1);
        quad[2] = static_cast<GLushort>(v + 2);
        quad[3] = static_cast<GLushort>(v + 3);
        quad[4] = static_cast<GLushort>(v + 2);
        quad[5] = static_cast<GLushort>(v + 1);
    }
    return indices;
}

}  // namespace bench
