/*
 * Holds the engine's built-in GLSL ES programs as constant source strings, vertex and fragment
 * halves apart, for 2D sprites, shapes and labels and for 3D meshes, skinned meshes, particles,
 * skyboxes and terrain. Shared GLSL (the joint palette sum, the light directions and the light
 * sum) sits in macros that string-literal concatenation joins to a raw string; the macros are
 * undefined at the end so they reach no other file. Names beginning CC_ and the light-count
 * defines are used but declared in no source here, so whatever compiles a source must put their
 * declarations in front of it. A vertex and a fragment source link only when every varying the
 * fragment reads is declared in the vertex source with the same name and type.
 */
#include "engine/renderer/Shaders.h"

namespace engine {
namespace shaders {

// ---------------------------------------------------------------------------------------------
// 2D vertex sources

const char* const positionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Positions arrive already in world space (quads are transformed on the CPU).
const char* const positionTextureColor_noMVP_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// One colour per vertex, interpolated across the primitive, with no texture; its only varying
// matches positionColor_frag.
const char* const positionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// The point size travels in the first texture coordinate.
const char* const positionColorTextureAsPointsize_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";

// Texture coordinates only, with no colour attribute, so it pairs with a fragment source that
// reads nothing but v_texCoord, such as positionTexture_frag or positionTexture_uColor_frag.
const char* const positionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Colour and point size come from uniforms, so every vertex of one draw shares them. gl_PointSize
// has an effect only when the draw is of points; with other primitives only the position and the
// colour count. The colour varying has the name and type positionColor_frag reads.
const char* const position_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Texture coordinates come from "a_texcoord", which has no fixed location.
const char* const positionColorLengthTexture_vert = R"(
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = CC_MVPMatrix * a_position;
}
)";

// ---------------------------------------------------------------------------------------------
// 2D fragment sources

const char* const positionTextureColor_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

// The test uses the texel's alpha alone, before the vertex colour is applied, and drops texels at
// or below the threshold. With CC_alpha_value 0.5, a texel of alpha 0.5 is discarded and one of
// 0.51 is kept; a texel of alpha 0.9 under a vertex alpha of 0.1 passes the test yet is written
// with alpha 0.09. Discarded fragments write neither colour nor depth.
const char* const positionTextureColorAlphaTest_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform float CC_alpha_value;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    if (texColor.a <= CC_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Writes the interpolated vertex colour unchanged; pairs with positionColor_vert or
// position_uColor_vert, which both supply v_fragmentColor.
const char* const positionColor_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The texel goes out untouched, with no tint and no vertex alpha, so fading such a draw needs a
// different source or blending done elsewhere.
const char* const positionTexture_frag = R"(
precision lowp float;

varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";

// Tints every texel by one uniform colour for the whole draw instead of a per-vertex colour;
// v_texCoord is its only varying, so positionTexture_vert can feed it.
const char* const positionTexture_uColor_frag = R"(
precision lowp float;

uniform vec4 u_color;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
}
)";

// Alpha-only textures tinted by the vertex colour.
const char* const positionTextureA8Color_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// A disc of radius 1 in texture-coordinate space.
const char* const positionColorLengthTexture_frag = R"(
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The texture's alpha is a distance value with the glyph edge at 0.5; smoothstep ramps coverage
// from 0 at 0.46 to 1 at 0.54, so 0.5 gives half coverage and 0.52 about 0.84, before the text
// alpha scales it. The result is tinted by both the vertex colour and u_textColor.
const char* const labelDistanceFieldNormal_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// Inside the same 0.46 to 0.54 edge ramp the colour moves from the effect colour to the text
// colour. The glow term rises from 0 where the square root of the distance is 0.5 (a distance of
// 0.25) to 1 at distance 1. At distance 0.36, outside the glyph, alpha is 0 and the glow is
// smoothstep(0.5, 1, 0.6), about 0.10, so a faint halo of the effect colour is drawn; max keeps
// whichever term is larger.
const char* const labelDistanceFieldGlow_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)";

// Luminance of the texel; the vertex colour does not contribute.
const char* const positionGrayScale_frag = R"(
precision mediump float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    float gray = dot(texColor.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(gray, gray, gray, texColor.a);
}
)";

// Colour is the text colour times the vertex colour; only the alpha comes from the texture, as the
// text alpha times the texel alpha, so the glyph texture's colour channels are ignored.
const char* const labelNormal_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor *
                   vec4(u_textColor.rgb, u_textColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// The glyph's alpha is the font, its red channel the outline around it.
const char* const labelOutline_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

// ---------------------------------------------------------------------------------------------
// 3D vertex sources

// Sums the palette rows of up to four joints; joints 1 to 3 count only while their weight is
// above 0. Each joint owns three rows, starting at 3 × its index.
#define SKINNING_PALETTE_SOURCE                                                 \
    "attribute vec3 a_position;\n"                                              \
    "attribute vec4 a_blendWeight;\n"                                           \
    "attribute vec4 a_blendIndex;\n"                                            \
    "\n"                                                                        \
    "const int SKINNING_JOINT_COUNT = 60;\n"                                    \
    "uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];\n"                 \
    "\n"                                                                        \
    "vec4 paletteRow0;\n"                                                       \
    "vec4 paletteRow1;\n"                                                       \
    "vec4 paletteRow2;\n"                                                       \
    "\n"                                                                        \
    "void addJoint(float weight, float jointIndex)\n"                           \
    "{\n"                                                                       \
    "    int row = int(jointIndex) * 3;\n"                                      \
    "    paletteRow0 += u_matrixPalette[row] * weight;\n"                       \
    "    paletteRow1 += u_matrixPalette[row + 1] * weight;\n"                   \
    "    paletteRow2 += u_matrixPalette[row + 2] * weight;\n"                   \
    "}\n"                                                                       \
    "\n"                                                                        \
    "void sumPalette()\n"                                                       \
    "{\n"                                                                       \
    "    paletteRow0 = vec4(0.0);\n"                                            \
    "    paletteRow1 = vec4(0.0);\n"                                            \
    "    paletteRow2 = vec4(0.0);\n"                                            \
    "    addJoint(a_blendWeight.x, a_blendIndex.x);\n"                          \
    "    if (a_blendWeight.y > 0.0) {\n"                                        \
    "        addJoint(a_blendWeight.y, a_blendIndex.y);\n"                      \
    "        if (a_blendWeight.z > 0.0) {\n"                                    \
    "            addJoint(a_blendWeight.z, a_blendIndex.z);\n"                  \
    "            if (a_blendWeight.w > 0.0) {\n"                                \
    "                addJoint(a_blendWeight.w, a_blendIndex.w);\n"              \
    "            }\n"                                                           \
    "        }\n"                                                               \
    "    }\n"                                                                   \
    "}\n"                                                                       \
    "\n"                                                                        \
    "vec4 skinnedPosition()\n"                                                  \
    "{\n"                                                                       \
    "    vec4 position = vec4(a_position, 1.0);\n"                              \
    "    return vec4(dot(position, paletteRow0), dot(position, paletteRow1),\n" \
    "                dot(position, paletteRow2), 1.0);\n"                       \
    "}\n"

// Flips the vertical texture coordinate (0.25 becomes 0.75, 0 becomes 1), as every 3D vertex
// source here does, so the 3D fragment sources can read TextureCoordOut directly.
const char* const positionTexture3D_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 TextureCoordOut;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// The position attribute comes from the palette macro as a vec3, so this source declares only the
// texture coordinate. Each palette row is dotted with (x, y, z, 1), so a row's fourth component
// works as the translation: joint index 2.0 reads rows 6, 7 and 8 of the 180-vector palette. With
// 60 joints, a blend index of 60 or more reads past the palette array.
const char* const skinPositionTexture3D_vert = SKINNING_PALETTE_SOURCE R"(
attribute vec2 a_texCoord;

varying mediump vec2 TextureCoordOut;

void main()
{
    sumPalette();
    gl_Position = CC_MVPMatrix * skinnedPosition();
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Per point and spot light, the direction from the vertex to the light, in eye space; the light
// counts come from the defines put in front of the source.
#define LIGHT_VERTEX_DECLARATIONS                                                                 \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                             \
    "uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];\n"                             \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n"                          \
    "#endif\n"                                                                                    \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                              \
    "uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];\n"                               \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                            \
    "#endif\n"                                                                                    \
    "#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > " \
    "0))\n"                                                                                       \
    "#define USE_NORMAL 1\n"                                                                      \
    "varying vec3 v_normal;\n"                                                                    \
    "#endif\n"                                                                                    \
    "\n"                                                                                          \
    "void computeLightDirections(vec4 eyePosition)\n"                                             \
    "{\n"                                                                                         \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                             \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                                       \
    "        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - "                 \
    "eyePosition.xyz;\n"                                                                          \
    "    }\n"                                                                                     \
    "#endif\n"                                                                                    \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                              \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                                        \
    "        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - eyePosition.xyz;\n" \
    "    }\n"                                                                                     \
    "#endif\n"                                                                                    \
    "}\n"

// Lighting works in eye space: the light directions are formed from CC_MVMatrix times the
// position, so the light position uniforms must be given in eye space as well. Projecting that eye
// position equals applying the full model-view-projection. The normal is transformed only when
// some light count is above 0; with no lights the fragment sources never read v_normal.
const char* const positionNormalTexture3D_vert = LIGHT_VERTEX_DECLARATIONS R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying mediump vec2 TextureCoordOut;

void main()
{
    vec4 eyePosition = CC_MVMatrix * a_position;
    computeLightDirections(eyePosition);
#ifdef USE_NORMAL
    v_normal = CC_NormalMatrix * a_normal;
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = CC_PMatrix * eyePosition;
}
)";

// The normal is skinned with only the xyz of each palette row, so the rows' translation parts
// never move it; it is not renormalised here, since the light sum normalises v_normal per
// fragment. The skinning macro comes first because it declares a_position, which skinnedPosition
// reads.
const char* const skinPositionNormalTexture3D_vert =
    SKINNING_PALETTE_SOURCE LIGHT_VERTEX_DECLARATIONS R"(
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying mediump vec2 TextureCoordOut;

void main()
{
    sumPalette();
    vec4 eyePosition = CC_MVMatrix * skinnedPosition();
    computeLightDirections(eyePosition);
#ifdef USE_NORMAL
    vec3 skinnedNormal = vec3(dot(a_normal, paletteRow0.xyz), dot(a_normal, paletteRow1.xyz),
                              dot(a_normal, paletteRow2.xyz));
    v_normal = CC_NormalMatrix * skinnedNormal;
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = CC_PMatrix * eyePosition;
}
)";

// Only the projection is applied, so particle positions must already be in the space CC_PMatrix
// expects; the colour travels per vertex to ColorOut for the particle fragment sources.
const char* const particle3D_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying mediump vec2 TextureCoordOut;
varying mediump vec4 ColorOut;

void main()
{
    ColorOut = a_color;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = CC_PMatrix * a_position;
}
)";

// The position, taken as a direction from the mesh's origin and turned by the normal matrix, is
// the direction the cube map is sampled along, so the box mesh has to be centred on its own
// origin; normalising also makes its size irrelevant.
const char* const skybox3D_vert = R"(
attribute vec3 a_position;

varying vec3 v_reflect;

void main()
{
    v_reflect = normalize(CC_NormalMatrix * a_position);
    gl_Position = CC_MVPMatrix * vec4(a_position, 1.0);
}
)";

// The normal is passed on in model space, with no normal matrix, so terrain3D_frag's light factor
// ignores the node's rotation.
const char* const terrain3D_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// ---------------------------------------------------------------------------------------------
// 3D fragment sources

const char* const color3D_frag = R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Pairs with any 3D vertex source that writes TextureCoordOut, whose vertical flip has already
// been done; u_color tints and fades the whole mesh.
const char* const colorTexture3D_frag = R"(
varying mediump vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color;
}
)";

// The light sum: ambient, then each directional, point and spot light's diffuse term with its
// attenuation. LIGHTS_ON is 1 when any light count is above 0.
#define LIGHT_FRAGMENT_SOURCE                                                                     \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                       \
    "uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];\n"                            \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                        \
    "#endif\n"                                                                                    \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                             \
    "uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];\n"                                \
    "uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];\n"                        \
    "varying mediump vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n"                  \
    "#endif\n"                                                                                    \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                              \
    "uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];\n"                                  \
    "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n"                              \
    "uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];\n"                         \
    "uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];\n"                         \
    "uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];\n"                          \
    "varying mediump vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                    \
    "#endif\n"                                                                                    \
    "#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > " \
    "0))\n"                                                                                       \
    "#define LIGHTS_ON 1\n"                                                                       \
    "varying mediump vec3 v_normal;\n"                                                            \
    "uniform vec3 u_AmbientLightSourceColor;\n"                                                   \
    "\n"                                                                                          \
    "vec3 diffuse(vec3 normal, vec3 towardsLight, vec3 lightColor, float attenuation)\n"          \
    "{\n"                                                                                         \
    "    return lightColor * max(dot(normal, towardsLight), 0.0) * attenuation;\n"                \
    "}\n"                                                                                         \
    "\n"                                                                                          \
    "vec4 combinedLight()\n"                                                                      \
    "{\n"                                                                                         \
    "    vec3 normal = normalize(v_normal);\n"                                                    \
    "    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);\n"                                 \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                       \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {\n"                                 \
    "        vec3 direction = normalize(u_DirLightSourceDirection[i] * 2.0);\n"                   \
    "        combined.rgb += diffuse(normal, -direction, u_DirLightSourceColor[i], 1.0);\n"       \
    "    }\n"                                                                                     \
    "#endif\n"                                                                                    \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                             \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                                       \
    "        vec3 scaled = v_vertexToPointLightDirection[i] * "                                   \
    "u_PointLightSourceRangeInverse[i];\n"                                                        \
    "        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);\n"                   \
    "        combined.rgb += diffuse(normal, normalize(v_vertexToPointLightDirection[i]),\n"      \
    "                                u_PointLightSourceColor[i], attenuation);\n"                 \
    "    }\n"                                                                                     \
    "#endif\n"                                                                                    \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                              \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                                        \
    "        vec3 scaled = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];\n" \
    "        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);\n"                   \
    "        vec3 towardsLight = normalize(v_vertexToSpotLightDirection[i]);\n"                   \
    "        float angleCos = dot(normalize(u_SpotLightSourceDirection[i]), -towardsLight);\n"    \
    "        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i],\n"                      \
    "                                  u_SpotLightSourceInnerAngleCos[i], angleCos);\n"           \
    "        attenuation = clamp(attenuation, 0.0, 1.0);\n"                                       \
    "        combined.rgb += diffuse(normal, towardsLight, u_SpotLightSourceColor[i], "           \
    "attenuation);\n"                                                                             \
    "    }\n"                                                                                     \
    "#endif\n"                                                                                    \
    "    return combined;\n"                                                                      \
    "}\n"                                                                                         \
    "#endif\n"

// With no lights the uniform colour is written as is. Otherwise combinedLight starts from the
// ambient colour with alpha 1, so u_color's alpha passes unchanged, and adds each light's diffuse
// term. A point light attenuates by one minus the squared distance over its range: at half the
// range that is 0.75, at the range or beyond 0. The sum can pass 1, as ambient 0.2 plus a white
// directional light met head-on gives 1.2.
const char* const colorNormal3D_frag = LIGHT_FRAGMENT_SOURCE R"(
uniform vec4 u_color;

void main()
{
#ifdef LIGHTS_ON
    gl_FragColor = u_color * combinedLight();
#else
    gl_FragColor = u_color;
#endif
}
)";

// The same light sum multiplies the tinted texel. For a spot light the attenuation is also scaled
// by smoothstep from the outer to the inner cone cosine: points inside the inner cone keep the
// full distance term, those outside the outer cone get nothing, and those between fade smoothly.
const char* const colorNormalTexture3D_frag = LIGHT_FRAGMENT_SOURCE R"(
varying mediump vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
#ifdef LIGHTS_ON
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color * combinedLight();
#else
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color;
#endif
}
)";

// Untextured particles: the per-particle colour from particle3D_vert times one uniform tint for
// the whole system.
const char* const particleColor3D_frag = R"(
varying mediump vec4 ColorOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = ColorOut * u_color;
}
)";

// Textured particles: the texel is tinted by the particle's own colour and then by the system's
// uniform colour, so either can fade the particle.
const char* const particleTexture3D_frag = R"(
varying mediump vec2 TextureCoordOut;
varying mediump vec4 ColorOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * ColorOut * u_color;
}
)";

// Samples the cube map along the interpolated direction from skybox3D_vert and tints it with
// u_color; textureCube normalises nothing, but the direction only selects a face and texel, so its
// length does not matter.
const char* const skybox3D_frag = R"(
varying mediump vec3 v_reflect;
uniform samplerCube u_Env;
uniform vec4 u_color;

void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// Up to four detail layers mixed by the alpha map's red, green and blue and the remainder.
const char* const terrain3D_frag = R"(
precision lowp float;

varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
uniform int u_has_alpha;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform float u_detailSize[4];

void main()
{
    float lightFactor = dot(vec3(1.0, 1.0, 0.0), v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightFactor;
    } else {
        vec4 blend = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r +
                     texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g +
                     texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b +
                     texture2D(u_texture3, v_texCoord * u_detailSize[3]) *
                         (1.0 - (blend.r + blend.g + blend.b));
        gl_FragColor = color * lightFactor;
    }
}
)";

#undef SKINNING_PALETTE_SOURCE
#undef LIGHT_VERTEX_DECLARATIONS
#undef LIGHT_FRAGMENT_SOURCE

}  // namespace shaders
}  // namespace engine
