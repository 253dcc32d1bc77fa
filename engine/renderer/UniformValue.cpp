/*
 * Holds and sends one uniform's value. The setters store either a callable or a plain value in the
 * union and set _useCallback to match. apply then either runs the callable or picks the program
 * setter by the uniform's GL type.
 */
#include "engine/renderer/UniformValue.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"

namespace engine {

UniformValue::UniformValue() : UniformValue(nullptr, nullptr) {}

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram), _useCallback(false), _value{} {}

void UniformValue::apply() {
    // A callable takes precedence: it gets the program and the uniform record and must send the
    // value itself, and an empty callable sends nothing.
    if (_useCallback) {
        if (_callback) {
            _callback(_glprogram, _uniform);
        }
        return;
    }
    // A default-constructed value has neither record nor program, so it sends nothing.
    if (_uniform == nullptr || _glprogram == nullptr) {
        return;
    }
    const GLint location = _uniform->location;
    // The union member read depends on the type, so the value must be set through a setter
    // matching the uniform's type: setVec4 fills v4Value, which is what the GL_FLOAT_VEC4 case
    // reads.
    switch (_uniform->type) {
        case GL_INT:
            _glprogram->setUniformLocationWith1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _glprogram->setUniformLocationWith1f(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1],
                                                 _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1],
                                                 _value.v4Value[2], _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
            break;
        // A sampler gets its texture unit number as an int, and the texture is bound to that same
        // unit in this step.
        case GL_SAMPLER_2D:
            _glprogram->setUniformLocationWith1i(location, _value.tex.textureUnit);
            GLStateCache::bindTexture2DN(static_cast<GLuint>(_value.tex.textureUnit),
                                         _value.tex.textureId);
            break;
        case GL_SAMPLER_CUBE:
            _glprogram->setUniformLocationWith1i(location, _value.tex.textureUnit);
            GLStateCache::bindTextureN(static_cast<GLuint>(_value.tex.textureUnit),
                                       _value.tex.textureId, GL_TEXTURE_CUBE_MAP);
            break;
        default:
            // Integer vectors, 2 × 2 and 3 × 3 matrices and booleans are not sent.
            break;
    }
}

void UniformValue::setCallback(const Callback& callback) {
    _callback = nullptr;
    _callback = callback;
    _useCallback = true;
}

void UniformValue::setVec4(const Vec4& value) {
    _callback = nullptr;
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
    // Clearing the flag makes apply send v4Value instead of calling.
    _useCallback = false;
}

}  // namespace engine
