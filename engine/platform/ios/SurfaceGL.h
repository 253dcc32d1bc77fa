#pragma once

#include <GLES2/gl2.h>

// The GL calls of the view's surface that go beyond OpenGL ES 2.0 core: each is looked up once
// from the driver, under its extension name or its later core name.

namespace engine {

/// Prints "OpenGL error 0x%04X in %s %d\n" for a pending GL error, naming method and line.
void printPendingGLError(const char* method, int line);

/// Lets the driver drop the named attachments of the framebuffer bound to target; nothing when
/// the driver cannot.
void discardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments);

/// The largest sample count of multisample renderbuffers (0 without multisampling).
GLint maxSamples();

/// Multisample storage for the bound renderbuffer; false when the driver cannot.
bool renderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                    GLsizei height);

/// Resolves the bound read framebuffer (multisample) into the bound draw framebuffer.
void resolveMultisampleFramebuffer(GLint width, GLint height);

}  // namespace engine
