/*
 * Binds one GLProgram to the values of its user uniforms and vertex attributes, and sends them to
 * GL before a draw. The static getters go through GLProgramStateCache, so a program name or
 * pointer yields that program's one shared state. init fills the value maps from the program's
 * records. Each apply path and each lookup first calls updateUniformsAndAttributes, which
 * re-points every value at the program's current records while the dirty flag is set, rebuilds the
 * attribute bit mask, then clears the flag. Uniform values are stored by location and found by
 * name through _uniformsByName.
 */
#include "engine/renderer/GLProgramState.h"

#include "engine/core/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"

namespace engine {

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // A null cache and an unknown key both end in the same log line and a null result.
    GLProgram* glprogram = cache != nullptr ? cache->getGLProgram(glProgramName) : nullptr;
    if (glprogram == nullptr) {
        logMessage("GLProgramState: no program has the key \"%s\"", glProgramName.c_str());
        return nullptr;
    }
    return getOrCreateWithGLProgram(glprogram);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram) {
    GLProgramStateCache* cache = GLProgramStateCache::getInstance();
    // Null only when the state cache itself could not be allocated; the cache makes and stores the
    // state on the first request.
    return cache != nullptr ? cache->getGLProgramState(glprogram) : nullptr;
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() {
    // The values borrow the program's records, so they go before the program is let go (the
    // handle, declared last, would otherwise be destroyed first).
    _uniforms.clear();
    _attributes.clear();
}

bool GLProgramState::init(GLProgram* glprogram) {
    if (glprogram == nullptr) {
        logMessage("GLProgramState: a state needs a program");
        return false;
    }
    // _glprogram is a RefPtr, so this assignment is what keeps the program alive for the state's
    // lifetime.
    _glprogram = glprogram;

    for (const auto& attribute : _glprogram->getVertexAttribs()) {
        _attributes.emplace(attribute.first,
                            VertexAttribValue(_glprogram->getVertexAttrib(attribute.first)));
    }
    for (const auto& uniform : _glprogram->getUserUniforms()) {
        const GLint location = uniform.second.location;
        // Values are keyed by location and emplace never overwrites, so if two names report the
        // same location, the first value is kept and both names lead to it.
        _uniforms.emplace(location, UniformValue(_glprogram->getUniform(uniform.first), glprogram));
        _uniformsByName[uniform.first] = location;
    }
    return true;
}

void GLProgramState::updateUniformsAndAttributes() {
    // The flag starts true, so the first apply or lookup after init does the re-pointing; after
    // that the work is skipped until the flag is set again.
    if (!_uniformAttributeValueDirty) {
        return;
    }
    for (const auto& entry : _uniformsByName) {
        auto it = _uniforms.find(entry.second);
        if (it != _uniforms.end()) {
            it->second.setUniform(_glprogram->getUniform(entry.first));
        }
    }

    // The mask is rebuilt from zero so that a value that became disabled loses its bit; for
    // example, enabled values at locations 0 and 2 give 0b101, which is 5.
    _vertexAttribsFlags = 0;
    for (auto& attribute : _attributes) {
        VertexAttrib* record = _glprogram->getVertexAttrib(attribute.first);
        attribute.second.setVertexAttrib(record);
        // Only the 32 bits of the mask can be told; higher locations set nothing.
        if (attribute.second.isEnabled() && record != nullptr && record->index < 32) {
            _vertexAttribsFlags |= 1u << record->index;
        }
    }
    _uniformAttributeValueDirty = false;
}

void GLProgramState::apply(const Mat4& modelView) {
    updateUniformsAndAttributes();
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
    // Passing true also hands the mask to GLStateCache, which binds VAO 0 and enables exactly
    // those arrays before each value sends its own data.
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    updateUniformsAndAttributes();
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    updateUniformsAndAttributes();
    // With no enabled value, neither the enable mask nor any attribute value reaches GL, so arrays
    // enabled by an earlier draw stay enabled.
    if (_vertexAttribsFlags == 0) {
        return;
    }
    if (applyAttribFlags) {
        GLStateCache::enableVertexAttribs(_vertexAttribsFlags);
    }
    for (auto& attribute : _attributes) {
        attribute.second.apply();
    }
}

void GLProgramState::applyUniforms() {
    updateUniformsAndAttributes();
    for (auto& uniform : _uniforms) {
        uniform.second.apply();
    }
}

// The update runs first so that the returned value already points at the program's current record
// before the caller changes it.
UniformValue* GLProgramState::getUniformValue(const std::string& uniformName) {
    updateUniformsAndAttributes();
    auto byName = _uniformsByName.find(uniformName);
    if (byName == _uniformsByName.end()) {
        return nullptr;
    }
    auto it = _uniforms.find(byName->second);
    return it == _uniforms.end() ? nullptr : &it->second;
}

void GLProgramState::setUniformCallback(const std::string& uniformName,
                                        const UniformValue::Callback& callback) {
    // An unknown name is dropped without a log line.
    if (UniformValue* value = getUniformValue(uniformName)) {
        value->setCallback(callback);
    }
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    if (UniformValue* uniformValue = getUniformValue(uniformName)) {
        uniformValue->setVec4(value);
    }
}

}  // namespace engine
