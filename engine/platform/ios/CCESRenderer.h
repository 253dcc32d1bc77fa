#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "engine/math/Size.h"

namespace host {
class GLContext;
class Layer;
}  // namespace host

/// What the GL view asks of its renderer: the GL context, the framebuffers it draws into, and
/// resizing them to the view's layer.
class CCESRenderer {
public:
    virtual ~CCESRenderer() = default;

    /// Gives the framebuffers the layer's pixel size; whether the framebuffer is complete.
    virtual bool resizeFromLayer(host::Layer* layer) = 0;

    virtual host::GLContext* context() const = 0;
    virtual engine::Size backingSize() const = 0;
    virtual std::string description() const = 0;

    virtual GLuint defaultFrameBuffer() const = 0;
    virtual GLuint colorRenderBuffer() const = 0;
    virtual GLuint msaaFrameBuffer() const = 0;
    virtual GLuint msaaColorBuffer() const = 0;
};
