#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/UniformValue.h"
#include "engine/renderer/VertexAttribValue.h"

namespace engine {

class GLProgram;

/// One program with values for its user uniforms and vertex attributes, applied together before
/// a draw. There is one state per program (GLProgramStateCache), shared by every node that uses
/// that program, so values set on it are seen by all of them.
class GLProgramState : public Ref {
public:
    /// The shared state of the built-in program stored under key; null (with a log line) when no
    /// program has that key.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);
    /// The shared state of the program.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);

    GLProgramState();
    ~GLProgramState() override;

    GLProgramState(const GLProgramState&) = delete;
    GLProgramState& operator=(const GLProgramState&) = delete;

    /// Retains the program and adds a value for each of its attributes and user uniforms; false
    /// for a null program.
    bool init(GLProgram* glprogram);

    /// Program, built-in uniforms, attributes and uniform values, in that order.
    void apply(const Mat4& modelView);
    /// The program made current and its built-in uniforms sent.
    void applyGLProgram(const Mat4& modelView);
    /// Enables the attribute arrays of the enabled values (when applyAttribFlags is true) and
    /// sends them; nothing at all when no value is enabled.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    /// The value of the user uniform of that name, or null.
    UniformValue* getUniformValue(const std::string& uniformName);
    /// Makes the uniform's value a callable; nothing when the program has no such uniform.
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
    /// Makes the uniform's value four floats; nothing when the program has no such uniform.
    void setUniformVec4(const std::string& uniformName, const Vec4& value);

    GLProgram* getGLProgram() const { return _glprogram.get(); }
    /// The number of uniform values: one per user uniform of the program, set or not.
    std::size_t getUniformCount() const { return _uniforms.size(); }

protected:
    /// Points every value at the program's current records and recomputes the attribute mask.
    void updateUniformsAndAttributes();

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    uint32_t _vertexAttribsFlags = 0;
    RefPtr<GLProgram> _glprogram;
};

}  // namespace engine
