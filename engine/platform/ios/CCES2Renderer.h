#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include "engine/math/Size.h"
#include "engine/platform/ios/CCESRenderer.h"

/// The OpenGL ES 2.0 renderer of the GL view: owns the context and the framebuffers the engine
/// draws into (the default framebuffer with its colour renderbuffer, an optional multisample
/// framebuffer, and an optional depth (and stencil) buffer).
class CCES2Renderer : public CCESRenderer {
public:
    CCES2Renderer() = default;
    ~CCES2Renderer() override;

    CCES2Renderer(const CCES2Renderer&) = delete;
    CCES2Renderer& operator=(const CCES2Renderer&) = delete;

    /// Creates the context (sharing objects with sharegroup when given) and the framebuffers.
    /// False when the context cannot be created or made current.
    bool initWithDepthFormat(GLuint depthFormat, GLuint pixelFormat, host::GLContext* sharegroup,
                             bool multiSampling, unsigned int requestedSamples);

    bool resizeFromLayer(host::Layer* layer) override;

    host::GLContext* context() const override { return _context.get(); }
    engine::Size backingSize() const override;
    /// "<CCES2Renderer = 0x... | size = WxH>".
    std::string description() const override;

    GLuint defaultFrameBuffer() const override { return _defaultFramebuffer; }
    GLuint defaultFramebuffer() const { return _defaultFramebuffer; }
    GLuint colorRenderBuffer() const override { return _colorRenderbuffer; }
    GLuint colorRenderbuffer() const { return _colorRenderbuffer; }
    GLuint msaaFrameBuffer() const override { return _msaaFramebuffer; }
    GLuint msaaFramebuffer() const { return _msaaFramebuffer; }
    GLuint msaaColorBuffer() const override { return _msaaColorbuffer; }
    GLuint msaaColorbuffer() const { return _msaaColorbuffer; }

private:
    std::unique_ptr<host::GLContext> _context;
    GLuint _depthFormat = 0;
    GLuint _pixelFormat = 0;
    bool _multiSampling = false;
    unsigned int _samplesToUse = 0;
    GLuint _defaultFramebuffer = 0;
    GLuint _colorRenderbuffer = 0;
    GLuint _msaaFramebuffer = 0;
    GLuint _msaaColorbuffer = 0;
    GLuint _depthBuffer = 0;
    GLint _backingWidth = 0;
    GLint _backingHeight = 0;
};
