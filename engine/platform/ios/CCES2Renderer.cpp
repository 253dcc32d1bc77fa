/*
 * Sets up an OpenGL ES 2.0 context and the framebuffers the GL view draws into, and keeps them
 * sized to the view's layer. initWithDepthFormat must run first: it creates the context and makes
 * it current, builds the default framebuffer and its colour renderbuffer and, with multisampling,
 * an MSAA framebuffer that it leaves bound. resizeFromLayer then runs for each layer size, giving
 * the colour renderbuffer the layer's storage and remaking the multisample and depth storage to
 * match. The destructor deletes every GL name inside this renderer's own context and restores
 * whichever context was current before.
 */
#include "engine/platform/ios/CCES2Renderer.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/platform/ios/SurfaceGL.h"
#include "host/app/Fatal.h"
#include "host/gl/GLContext.h"
#include "host/gl/Layer.h"

namespace {
// These labels go to printPendingGLError together with the line number, so a logged GL error names
// the method it came from.
const char* const kInitMethod =
    "-[CCES2Renderer "
    "initWithDepthFormat:withPixelFormat:withSharegroup:withMultiSampling:withNumberOfSamples:]";
const char* const kResizeMethod = "-[CCES2Renderer resizeFromLayer:]";
}  // namespace

bool CCES2Renderer::initWithDepthFormat(GLuint depthFormat, GLuint pixelFormat,
                                        host::GLContext* sharegroup, bool multiSampling,
                                        unsigned int requestedSamples) {
    // If creation fails or the context cannot be made current, this returns false before any GL
    // name exists, and the destructor's null-context check relies on that.
    _context = host::GLContext::create(host::RenderingAPI::OpenGLES2, sharegroup);
    if (!_context || !host::GLContext::setCurrentContext(_context.get())) {
        _context.reset();
        return false;
    }
    _depthFormat = depthFormat;
    _pixelFormat = pixelFormat;
    _multiSampling = multiSampling;

    glGenFramebuffers(1, &_defaultFramebuffer);
    if (_defaultFramebuffer == 0) {
        host::fatal("Can't create default frame buffer");
    }
    glGenRenderbuffers(1, &_colorRenderbuffer);
    if (_colorRenderbuffer == 0) {
        host::fatal("Can't create default render buffer");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              _colorRenderbuffer);

    // The sample count is the request capped by the driver's maximum, with a negative maximum
    // counting as 0. A maximum of 4 with a request of 8 gives 4, and a maximum of 8 with a request
    // of 2 gives 2.
    if (_multiSampling) {
        const GLint maxSamplesAllowed = engine::maxSamples();
        _samplesToUse =
            std::min(static_cast<unsigned int>(std::max(maxSamplesAllowed, 0)), requestedSamples);
        glGenFramebuffers(1, &_msaaFramebuffer);
        if (_msaaFramebuffer == 0) {
            host::fatal("Can't create default MSAA frame buffer");
        }
        // The MSAA framebuffer stays bound after init, so the attachments that resizeFromLayer
        // makes land on it rather than on the default framebuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFramebuffer);
    }

    engine::printPendingGLError(kInitMethod, __LINE__);
    return true;
}

bool CCES2Renderer::resizeFromLayer(host::Layer* layer) {
    // Allocate colour buffer backing based on the current layer size.
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    if (_context) {
        // The layer supplies the colour storage, so the width and height read back next are the
        // layer's pixel size rather than values passed in.
        _context->renderbufferStorage(GL_RENDERBUFFER, layer);
    }
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &_backingWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &_backingHeight);

    if (_multiSampling) {
        // The multisample colour buffer is deleted and made again on every resize, so its size
        // always matches the new backing width and height.
        if (_msaaColorbuffer) {
            glDeleteRenderbuffers(1, &_msaaColorbuffer);
            _msaaColorbuffer = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFramebuffer);
        glGenRenderbuffers(1, &_msaaColorbuffer);
        if (_msaaColorbuffer == 0) {
            host::fatal("Can't create MSAA color buffer");
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaColorbuffer);
        engine::renderbufferStorageMultisample(GL_RENDERBUFFER, _samplesToUse, _pixelFormat,
                                               _backingWidth, _backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  _msaaColorbuffer);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            engine::logMessage("Failed to make complete framebuffer object 0x%X", status);
            return false;
        }
    }

    engine::printPendingGLError(kResizeMethod, __LINE__);

    if (_depthFormat) {
        // The depth renderbuffer name is made only once, and its storage is reallocated on each
        // resize. It attaches to whichever framebuffer is bound: the MSAA one with multisampling,
        // otherwise the one left bound since init.
        if (!_depthBuffer) {
            glGenRenderbuffers(1, &_depthBuffer);
            if (_depthBuffer == 0) {
                host::fatal("Can't create depth buffer");
            }
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        if (_multiSampling) {
            engine::renderbufferStorageMultisample(GL_RENDERBUFFER, _samplesToUse, _depthFormat,
                                                   _backingWidth, _backingHeight);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, _backingWidth, _backingHeight);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  _depthBuffer);
        // A packed depth-stencil format serves as both attachments from one renderbuffer, and any
        // other depth format leaves the framebuffer with no stencil.
        if (_depthFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      _depthBuffer);
        }
        // Bind the colour buffer again, for the present.
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    }

    engine::printPendingGLError(kResizeMethod, __LINE__);

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        engine::logMessage("Failed to make complete framebuffer object 0x%X", status);
        return false;
    }
    return true;
}

engine::Size CCES2Renderer::backingSize() const {
    return engine::Size(static_cast<float>(_backingWidth), static_cast<float>(_backingHeight));
}

std::string CCES2Renderer::description() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<CCES2Renderer = %p | size = %ix%i>",
                  static_cast<const void*>(this), _backingWidth, _backingHeight);
    return text;
}

CCES2Renderer::~CCES2Renderer() {
    // Without a context, init failed before any GL name was made, so there is nothing to delete.
    if (!_context) {
        return;
    }
    // The names belong to this renderer's context: delete them there.
    host::GLContext* previous = host::GLContext::currentContext();
    if (previous != _context.get()) {
        _context->makeCurrent();
    }
    if (_defaultFramebuffer) {
        glDeleteFramebuffers(1, &_defaultFramebuffer);
        _defaultFramebuffer = 0;
    }
    if (_colorRenderbuffer) {
        glDeleteRenderbuffers(1, &_colorRenderbuffer);
        _colorRenderbuffer = 0;
    }
    if (_depthBuffer) {
        glDeleteRenderbuffers(1, &_depthBuffer);
        _depthBuffer = 0;
    }
    if (_msaaFramebuffer) {
        glDeleteFramebuffers(1, &_msaaFramebuffer);
        _msaaFramebuffer = 0;
    }
    if (_msaaColorbuffer) {
        glDeleteRenderbuffers(1, &_msaaColorbuffer);
        _msaaColorbuffer = 0;
    }
    // If this renderer's context was the current one, no context is left current, since this one
    // is released just after. Otherwise the earlier context is made current again.
    if (previous == _context.get()) {
        host::GLContext::setCurrentContext(nullptr);
    } else {
        host::GLContext::setCurrentContext(previous);
    }
    _context.reset();
}
