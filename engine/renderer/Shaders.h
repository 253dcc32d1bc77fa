#pragma once

namespace engine {

/// GLSL ES 1.00 sources of the built-in programs. Each is compiled behind the program prelude,
/// so the CC_ built-in uniforms are used without being declared. A built-in uniform is read in
/// one stage only: the prelude declares it highp in the vertex and mediump in the fragment stage,
/// and a uniform used in both stages must agree.
namespace shaders {

// Vertex sources.
extern const char* const positionTextureColor_vert;        // MVP × position; colour, texcoord
extern const char* const positionTextureColor_noMVP_vert;  // projection × world position
extern const char* const positionColor_vert;
extern const char* const positionColorTextureAsPointsize_vert;
extern const char* const positionTexture_vert;
extern const char* const position_uColor_vert;
extern const char* const positionColorLengthTexture_vert;
extern const char* const positionTexture3D_vert;
extern const char* const skinPositionTexture3D_vert;
extern const char* const positionNormalTexture3D_vert;
extern const char* const skinPositionNormalTexture3D_vert;
extern const char* const particle3D_vert;
extern const char* const skybox3D_vert;
extern const char* const terrain3D_vert;

// Fragment sources.
extern const char* const positionTextureColor_frag;
extern const char* const positionTextureColorAlphaTest_frag;
extern const char* const positionColor_frag;
extern const char* const positionTexture_frag;
extern const char* const positionTexture_uColor_frag;
extern const char* const positionTextureA8Color_frag;
extern const char* const positionColorLengthTexture_frag;
extern const char* const labelDistanceFieldNormal_frag;
extern const char* const labelDistanceFieldGlow_frag;
extern const char* const positionGrayScale_frag;
extern const char* const labelNormal_frag;
extern const char* const labelOutline_frag;
extern const char* const color3D_frag;
extern const char* const colorTexture3D_frag;
extern const char* const colorNormal3D_frag;
extern const char* const colorNormalTexture3D_frag;
extern const char* const particleColor3D_frag;
extern const char* const particleTexture3D_frag;
extern const char* const skybox3D_frag;
extern const char* const terrain3D_frag;

}  // namespace shaders
}  // namespace engine
