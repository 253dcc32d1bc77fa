#pragma once

#include <GLES2/gl2.h>

#include "engine/core/Ref.h"

namespace engine {

class Texture2D;

/// Redirects drawing into a texture through a frame buffer of its own, and back to whatever
/// frame buffer was bound before (which need not be frame buffer 0).
class Grabber : public Ref {
public:
    /// Makes the frame buffer (0 when GL has none to give).
    Grabber();
    ~Grabber() override;

    /// Attaches the texture as the frame buffer's colour; the frame buffer bound before stays
    /// bound. False (with a log line) when there is no frame buffer or GL cannot draw into it.
    bool grab(Texture2D* texture);
    /// Draws into the texture from now on, cleared to transparent black; the bound frame buffer
    /// and the clear colour are saved.
    void beforeRender(Texture2D* texture);
    /// The saved frame buffer and clear colour again.
    void afterRender(Texture2D* texture);

    GLuint getFramebuffer() const { return _FBO; }

protected:
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    GLuint _FBO;
    GLint _oldFBO;
    GLfloat _oldClearColor[4];
};

}  // namespace engine
