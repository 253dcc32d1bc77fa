/*
 * Wraps one frame buffer object that sends drawing into a texture. grab attaches the texture once
 * and checks that GL can draw into it, then puts back whatever frame buffer was bound.
 * beforeRender and afterRender bracket each capture: they push and pop the previous binding and
 * clear colour on _boundBefore, so nested captures unwind in order. The frame buffer bindings go
 * straight to GL, not through GLStateCache.
 */
#include "engine/renderer/Grabber.h"

#include "engine/core/Log.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

Grabber::Grabber() : _FBO(0) {
    // _FBO is set to 0 first, so if GL hands out no name it stays 0 and grab refuses later.
    glGenFramebuffers(1, &_FBO);
}

Grabber::~Grabber() {
    if (_FBO != 0) {
        glDeleteFramebuffers(1, &_FBO);
    }
}

bool Grabber::grab(Texture2D* texture) {
    if (_FBO == 0 || texture == nullptr) {
        logMessage("Grabber: no frame buffer to draw into a texture");
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(),
                           0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The earlier binding is restored before the status is judged, so a failure still leaves GL as
    // it found it.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Drawing into it would go nowhere while the grid claimed to be working.
        logMessage("Grabber: the frame buffer of the grid texture is incomplete (0x%04X)", status);
        return false;
    }
    return true;
}

void Grabber::beforeRender(Texture2D*) {
    BoundBefore bound;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound.framebuffer);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, bound.clearColor.data());
    _boundBefore.push_back(bound);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    // Clearing to transparent black gives alpha 0 to every texture pixel the content does not
    // cover.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::afterRender(Texture2D*) {
    if (_boundBefore.empty()) {
        logMessage("Grabber: an end of drawing into the texture without a start changes nothing");
        return;
    }
    // The entry is copied before pop_back, because back() refers to the element being removed.
    const BoundBefore bound = _boundBefore.back();
    _boundBefore.pop_back();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound.framebuffer));
    glClearColor(bound.clearColor[0], bound.clearColor[1], bound.clearColor[2],
                 bound.clearColor[3]);
}

}  // namespace engine
