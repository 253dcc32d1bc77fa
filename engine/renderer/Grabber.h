#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <vector>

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
    /// and the clear colour are saved, once for each call, so that a grab met inside itself (a
    /// grid's draw that visits its node again) puts back what each call found.
    void beforeRender(Texture2D* texture);
    /// The frame buffer and clear colour saved by the matching beforeRender again; without one,
    /// nothing changes (with a log line).
    void afterRender(Texture2D* texture);

    GLuint getFramebuffer() const { return _FBO; }

protected:
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    struct BoundBefore {
        GLint framebuffer = 0;
        std::array<GLfloat, 4> clearColor{};
    };

    GLuint _FBO;
    std::vector<BoundBefore> _boundBefore;
};

}  // namespace engine
