#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

/// Every change of the current program, blend function, active texture unit, bound textures,
/// bound vertex array object and enabled vertex attribute arrays goes through these functions.
/// Each remembers the last value it set and skips the GL call when asked for the same value
/// again, so no other code may change that state behind them (vertex arrays are enabled directly
/// only while a vertex array object is being built).
namespace GLStateCache {

/// The number of texture units whose bindings are remembered.
constexpr GLuint MAX_TEXTURE_UNITS = 16;

/// Bits of the enabled vertex attribute arrays; bit n is the fixed attribute location n.
enum : uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

/// Forgets every remembered value (after a context was recreated or other code changed GL
/// state) and resets the Director's matrix stacks. GL is brought to the values the cache then
/// records: vertex array object 0 bound and attribute arrays 0 to 15 disabled.
void invalidateStateCache();

/// glUseProgram only when program is not the current one.
void useProgram(GLuint program);
/// Deletes a program, forgetting it first when it is the current one.
void deleteProgram(GLuint program);

/// Sets the blend pair unless it is the current one.
void blendFunc(GLenum sfactor, GLenum dfactor);
/// Sets the blend pair without consulting the cache: (GL_ONE, GL_ZERO) switches blending off.
void setBlending(GLenum sfactor, GLenum dfactor);

/// bindTexture2DN on unit 0.
void bindTexture2D(GLuint textureId);
/// Binds a 2D texture on a unit (0 to 15), switching the active unit only when needed.
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
/// As bindTexture2DN with the given target; the cache does not tell targets apart.
void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType);
/// Deletes a texture, forgetting it on every unit it is bound to.
void deleteTexture(GLuint textureId);

/// Whether vertex array objects can be used: the context has the extension and the GL library
/// has its entry points.
bool supportsVAO();
/// Binds a vertex array object when the context supports them and it is not bound already.
void bindVAO(GLuint vaoId);
/// Binds vertex array object 0, then enables exactly the attribute arrays whose bits are set.
void enableVertexAttribs(uint32_t flags);

/// Called after the projection changed; nothing depends on it.
void setProjectionMatrixDirty();

}  // namespace GLStateCache
}  // namespace engine
