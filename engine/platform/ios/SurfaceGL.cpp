/*
 * Wraps optional OpenGL ES framebuffer entry points: discarding attachments, multisampled
 * renderbuffer storage and resolving a multisampled framebuffer. Availability is read once from
 * the extension string and version of the context current at first use. Each wrapper does nothing
 * or reports false when its entry point is missing, so callers can call them without checking
 * first.
 */
#include "engine/platform/ios/SurfaceGL.h"

#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>

#include "host/gl/GLContext.h"

namespace engine {

namespace {

using DiscardFunction = void (*)(GLenum, GLsizei, const GLenum*);
using StorageMultisampleFunction = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
using ResolveFunction = void (*)();
using BlitFunction = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                              GLenum);

bool hasExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString answers null when no context is current, and every extension then counts as
    // absent.
    if (!extensions) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    // Matches whole tokens only. Looking for GL_EXT_foo in "GL_EXT_foo_bar GL_EXT_foo" rejects the
    // first hit because '_' follows it, steps past it and accepts the second.
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
        if ((p == extensions || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) {
            return true;
        }
    }
    return false;
}

/// Whether the context speaks OpenGL ES 3.0 or later, where these calls are core.
bool isES3() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    // "OpenGL ES 3.0 ..." parses as major 3; a string without that prefix fails the scan and
    // counts as not ES3.
    return version && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3;
}

template <typename Function>
Function lookUp(bool available, const char* name) {
    // Names marked unavailable are never passed to getProcAddress.
    return available ? reinterpret_cast<Function>(host::GLContext::getProcAddress(name)) : nullptr;
}

// The driver hands out an entry point for any name, so availability comes from the context's
// extensions and version, read on first use (with a context current).
struct Entries {
    // Members initialise in declaration order, so es3 and appleMultisample are set before the
    // function pointers below read them; reordering the members would break that.
    bool es3 = isES3();
    bool appleMultisample = hasExtension("GL_APPLE_framebuffer_multisample");
    DiscardFunction discard = hasExtension("GL_EXT_discard_framebuffer")
                                  ? lookUp<DiscardFunction>(true, "glDiscardFramebufferEXT")
                                  : lookUp<DiscardFunction>(es3, "glInvalidateFramebuffer");
    StorageMultisampleFunction storageMultisample =
        appleMultisample
            ? lookUp<StorageMultisampleFunction>(true, "glRenderbufferStorageMultisampleAPPLE")
            : lookUp<StorageMultisampleFunction>(es3, "glRenderbufferStorageMultisample");
    ResolveFunction resolve =
        lookUp<ResolveFunction>(appleMultisample, "glResolveMultisampleFramebufferAPPLE");
    BlitFunction blit = lookUp<BlitFunction>(es3, "glBlitFramebuffer");
};

const Entries& entries() {
    // Built once, on the first call from any wrapper; a later context with other capabilities is
    // not examined.
    static const Entries instance;
    return instance;
}

}  // namespace

void printPendingGLError(const char* method, int line) {
    // Each glGetError call reads and clears one flag, so any other pending errors wait for the
    // next check.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::printf("OpenGL error 0x%04X in %s %d\n", error, method, line);
        std::fflush(stdout);
    }
}

void discardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments) {
    if (entries().discard) {
        entries().discard(target, count, attachments);
    }
}

GLint maxSamples() {
    if (!entries().storageMultisample) {
        return 0;
    }
    GLint samples = 0;
    // Queried only when multisample storage exists; otherwise the answer is 0.
    glGetIntegerv(GL_MAX_SAMPLES_APPLE, &samples);
    return samples;
}

bool renderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                    GLsizei height) {
    // Answering false lets the caller fall back to single-sample storage.
    if (!entries().storageMultisample) {
        return false;
    }
    entries().storageMultisample(target, samples, format, width, height);
    return true;
}

void resolveMultisampleFramebuffer(GLint width, GLint height) {
    if (entries().resolve) {
        entries().resolve();
    } else if (entries().blit) {
        // The ES3 path copies the whole area from the bound read framebuffer to the bound draw
        // framebuffer, so the caller must bind both; with neither path nothing happens.
        entries().blit(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
}

}  // namespace engine
