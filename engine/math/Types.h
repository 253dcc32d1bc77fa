/*
 * Plain value types handed to GL: colours as bytes or floats with named constants, a texture
 * coordinate, interleaved vertex and quad layouts, and pairs of blend factors with common presets.
 * The sizes and offsets of the vertex and quad are checked at compile time. Color4B compares
 * against Color4F by truncating the float channels to bytes.
 */
#pragma once

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>

#include "engine/math/Vec3.h"

namespace engine {

// Declared ahead because Color4B compares against it; the body of that comparison follows once
// Color4F is complete.
struct Color4F;

/// A colour of three bytes.
struct Color3B {
    GLubyte r;
    GLubyte g;
    GLubyte b;

    constexpr Color3B() : r(0), g(0), b(0) {}
    constexpr Color3B(GLubyte rr, GLubyte gg, GLubyte bb) : r(rr), g(gg), b(bb) {}

    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

/// A colour of four bytes.
struct Color4B {
    GLubyte r;
    GLubyte g;
    GLubyte b;
    GLubyte a;

    // The default is all zero, transparent black, unlike the named colours, whose alpha is 255.
    constexpr Color4B() : r(0), g(0), b(0), a(0) {}
    constexpr Color4B(GLubyte rr, GLubyte gg, GLubyte bb, GLubyte aa)
        : r(rr), g(gg), b(bb), a(aa) {}

    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }
    /// Each byte against the float channel × 255 truncated towards zero.
    bool operator==(const Color4F& o) const;
    bool operator!=(const Color4F& o) const { return !(*this == o); }

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B GREEN;
    static const Color4B BLUE;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

/// A colour of four floats from 0 to 1.
struct Color4F {
    GLfloat r;
    GLfloat g;
    GLfloat b;
    GLfloat a;

    // As with Color4B, the default has alpha 0.
    constexpr Color4F() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F GREEN;
    static const Color4F BLUE;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

inline bool Color4B::operator==(const Color4F& o) const {
    // The conversion truncates, so 0.999 matches 254 and 0.5 matches 127; compared in float so
    // that a channel outside 0 to 1 (or NaN) simply does not match.
    return r == std::trunc(o.r * 255.0f) && g == std::trunc(o.g * 255.0f) &&
           b == std::trunc(o.b * 255.0f) && a == std::trunc(o.a * 255.0f);
}

inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
// A green of 127 makes this compare equal to Color4F::ORANGE, whose 0.5 green truncates to 127.
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::YELLOW{255, 255, 0, 255};
inline constexpr Color4B Color4B::GREEN{0, 255, 0, 255};
inline constexpr Color4B Color4B::BLUE{0, 0, 255, 255};
inline constexpr Color4B Color4B::RED{255, 0, 0, 255};
inline constexpr Color4B Color4B::MAGENTA{255, 0, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::ORANGE{255, 127, 0, 255};
inline constexpr Color4B Color4B::GRAY{166, 166, 166, 255};

inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

/// A texture coordinate.
struct Tex2F {
    GLfloat u;
    GLfloat v;

    constexpr Tex2F() : u(0.0f), v(0.0f) {}
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

/// One textured, coloured vertex, uploaded to GL byte for byte.
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

/// A textured quad, drawn as the triangles (tl, bl, tr) and (br, tr, bl).
struct V3F_C4B_T2F_Quad {
    // The vertices lie in memory in the order tl, bl, tr, br, each 24 bytes apart.
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

// These stop the build if a member grows or padding appears. The layout GL reads is 12 + 4 + 8
// bytes per vertex and four vertices per quad.
static_assert(sizeof(V3F_C4B_T2F) == 24, "vertex layout is shared with GL");
static_assert(offsetof(V3F_C4B_T2F, vertices) == 0, "vertex layout is shared with GL");
static_assert(offsetof(V3F_C4B_T2F, colors) == 12, "vertex layout is shared with GL");
static_assert(offsetof(V3F_C4B_T2F, texCoords) == 16, "vertex layout is shared with GL");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "quad layout is shared with GL");

/// A pair of GL blend factors (source, destination).
struct BlendFunc {
    // src multiplies the incoming colour and dst multiplies the colour already in the framebuffer.
    GLenum src;
    GLenum dst;

    /// Blending off: the GL state cache disables GL_BLEND for this pair.
    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
};

// GL_ONE, GL_ZERO writes the source unchanged, so turning blending off gives the same pixels as
// blending with this pair.
inline constexpr BlendFunc BlendFunc::DISABLE{GL_ONE, GL_ZERO};
// The source is taken as is because its colour already holds its alpha. The destination keeps 1 -
// alpha.
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
// The source is scaled by its own alpha first, for colours not yet multiplied by it.
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
// Adds source × alpha to what is already there, so overlaps can only brighten.
inline constexpr BlendFunc BlendFunc::ADDITIVE{GL_SRC_ALPHA, GL_ONE};

}  // namespace engine
