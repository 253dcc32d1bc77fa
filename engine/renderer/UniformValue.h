#pragma once

#include <GLES2/gl2.h>

#include <functional>

#include "engine/math/Vec4.h"

namespace engine {

class GLProgram;
struct Uniform;

/// The value a program state keeps for one user uniform: a plain value sent by the uniform's GL
/// type, or a callable that sends it itself.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* glprogram);

    /// Sends the value through the program's cached setters (unchanged values cost no GL call).
    void apply();
    /// Stores a copy of the callable, destroying a callable stored before.
    void setCallback(const Callback& callback);
    /// Stores four floats as a plain value, destroying a stored callable.
    void setVec4(const Vec4& value);

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }

protected:
    Uniform* _uniform;      // the program's record, refreshed when the state resolves
    GLProgram* _glprogram;  // borrowed
    bool _useCallback;

    union Value {
        GLint intValue;
        GLfloat floatValue;
        GLfloat v2Value[2];
        GLfloat v3Value[3];
        GLfloat v4Value[4];
        GLfloat matrixValue[16];
        struct {
            GLuint textureId;
            GLint textureUnit;
        } tex;
    } _value;
    Callback _callback;
};

}  // namespace engine
