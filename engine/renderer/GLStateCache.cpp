/*
 * Shadows part of GL's state in one file-local State record, so a request for the value already
 * current skips the GL call. Each setter compares against the record, updates the record, and only
 * then calls GL. The delete functions forget an id before GL frees it, so a later object given the
 * same id is not mistaken for one already bound. invalidateStateCache resets the record and forces
 * GL to match the fields that start as known. enableVertexAttribs always binds VAO 0 first,
 * because enabled arrays belong to the bound VAO.
 */
#include "engine/renderer/GLStateCache.h"

#include <algorithm>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/renderer/GLExtensions.h"

namespace engine {
namespace GLStateCache {

namespace {

// The number of attribute arrays whose enabled state is remembered.
constexpr GLuint kManagedAttribs = 16;

// −1 stands for "not known": the next request of any value reaches GL.
struct State {
    GLint currentProgram = -1;
    GLint blendSource = -1;
    GLint blendDestination = -1;
    GLint activeTexture = -1;
    GLint boundTextures[MAX_TEXTURE_UNITS] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1};
    // Unlike the -1 fields these start as known values: no managed array enabled and VAO 0 bound,
    // which invalidateStateCache then makes true in GL.
    uint32_t enabledAttribs = 0;
    GLuint boundVAO = 0;
};

State s_state;

bool checkTextureUnit(GLuint textureUnit) {
    // Units 16 and above would index past boundTextures, so they are logged and ignored rather
    // than bound.
    if (textureUnit >= MAX_TEXTURE_UNITS) {
        logMessage("GLStateCache: texture unit %u ignored, units are 0 to %u", textureUnit,
                   MAX_TEXTURE_UNITS - 1);
        return false;
    }
    return true;
}

}  // namespace

bool supportsVAO() {
    Configuration* configuration = Configuration::getInstance();
    // Both the configuration's check and all three loaded entry points are required; a missing
    // Configuration counts as no support.
    if (configuration == nullptr || !configuration->supportsShareableVAO()) {
        return false;
    }
    const GLExtensions& extensions = GLExtensions::get();
    return extensions.genVertexArrays != nullptr && extensions.deleteVertexArrays != nullptr &&
           extensions.bindVertexArray != nullptr;
}

void invalidateStateCache() {
    Director::getInstance()->resetMatrixStacks();

    s_state = State();

    // Bring GL to what is now recorded, so that calls skipped later as "unchanged" are right:
    // no vertex array object, and every managed attribute array off.
    if (supportsVAO()) {
        GLExtensions::get().bindVertexArray(0);
    }
    GLint maxAttribs = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
    // The count is clamped to 0..16: a negative query result disables nothing, and a context with
    // 8 arrays disables arrays 0 to 7; arrays above 15 are never touched.
    const GLuint count = std::min(static_cast<GLuint>(std::max(maxAttribs, 0)), kManagedAttribs);
    for (GLuint i = 0; i < count; ++i) {
        glDisableVertexAttribArray(i);
    }
}

void useProgram(GLuint program) {
    if (static_cast<GLint>(program) != s_state.currentProgram) {
        s_state.currentProgram = static_cast<GLint>(program);
        glUseProgram(program);
    }
}

void deleteProgram(GLuint program) {
    // Forgetting the id means a new program that GL later gives the same id is still made current.
    if (static_cast<GLint>(program) == s_state.currentProgram) {
        s_state.currentProgram = -1;
    }
    glDeleteProgram(program);
}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    // A change in either factor triggers the call; for example, (GL_SRC_ALPHA,
    // GL_ONE_MINUS_SRC_ALPHA) after (GL_ONE, GL_ZERO) turns blending back on through setBlending.
    if (static_cast<GLint>(sfactor) != s_state.blendSource ||
        static_cast<GLint>(dfactor) != s_state.blendDestination) {
        s_state.blendSource = static_cast<GLint>(sfactor);
        s_state.blendDestination = static_cast<GLint>(dfactor);
        setBlending(sfactor, dfactor);
    }
}

void setBlending(GLenum sfactor, GLenum dfactor) {
    // (GL_ONE, GL_ZERO) means plain replacement, so blending is switched off and glBlendFunc is
    // left as it was.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint textureId) {
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId) {
    bindTextureN(textureUnit, textureId, GL_TEXTURE_2D);
}

void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType) {
    if (!checkTextureUnit(textureUnit)) {
        return;
    }
    // The cache is keyed by unit alone, so binding the same id on that unit with another target is
    // skipped.
    if (s_state.boundTextures[textureUnit] == static_cast<GLint>(textureId)) {
        return;
    }
    s_state.boundTextures[textureUnit] = static_cast<GLint>(textureId);
    const GLint unit = static_cast<GLint>(GL_TEXTURE0 + textureUnit);
    // glBindTexture acts on the active unit, so the unit switch has to come first; the switch
    // itself is cached too.
    if (s_state.activeTexture != unit) {
        s_state.activeTexture = unit;
        glActiveTexture(static_cast<GLenum>(unit));
    }
    glBindTexture(textureType, textureId);
}

void deleteTexture(GLuint textureId) {
    for (GLint& bound : s_state.boundTextures) {
        // Every unit holding the id is cleared, since one texture can be bound on several units.
        if (bound == static_cast<GLint>(textureId)) {
            bound = -1;
        }
    }
    glDeleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId) {
    // Without VAO support the record is never touched, so boundVAO stays 0.
    if (supportsVAO() && s_state.boundVAO != vaoId) {
        s_state.boundVAO = vaoId;
        GLExtensions::get().bindVertexArray(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags) {
    bindVAO(0);
    for (GLuint i = 0; i < kManagedAttribs; ++i) {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        const bool wasEnabled = (s_state.enabledAttribs & bit) != 0;
        // Only bits that change cost a GL call; for example, going from 0b011 to 0b110 disables
        // array 0, enables array 2 and leaves array 1 alone.
        if (enabled != wasEnabled) {
            if (enabled) {
                glEnableVertexAttribArray(i);
            } else {
                glDisableVertexAttribArray(i);
            }
        }
    }
    // The whole mask is stored, including bits 16 to 31 that no GL call acted on.
    s_state.enabledAttribs = flags;
}

void setProjectionMatrixDirty() {}

}  // namespace GLStateCache
}  // namespace engine
