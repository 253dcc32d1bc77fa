#pragma once

#include <memory>

namespace host {

/// What one kind of display does for a GLContext: make the context current and show a presented
/// picture. GLContext keeps what is the same on every display (the current context of each
/// thread, the checks, the storage and capture of renderbuffers); each display is a file of its
/// own (GLContextEgl.cpp headless, GLContextSdl.cpp in an SDL window).
class GLContextBackend {
public:
    virtual ~GLContextBackend() = default;

    /// True when presented pictures are shown in a window.
    virtual bool isWindowed() const = 0;
    /// Makes the context current on the calling thread.
    virtual bool makeCurrent() = 0;
    /// Leaves no context of this display current on the calling thread.
    virtual void releaseCurrent() = 0;
    /// Shows the picture of the context's renderbuffer of that pixel size. The context is
    /// current, and its GL state is left as it was.
    virtual void present(unsigned int renderbuffer, int width, int height) = 0;
    /// Presented frames whose drawing may not have ended yet. A window's swap paces its frames,
    /// so it keeps none of its own.
    virtual int framesInFlight() const { return 0; }
};

/// A place GL contexts draw for: the surfaceless headless display, or the windowed Window's.
class GLDisplay {
public:
    virtual ~GLDisplay() = default;

    /// True when the display's contexts show presented pictures in a window.
    virtual bool isWindowed() const = 0;
    /// A new OpenGL ES 2 context sharing objects with sharegroup (a context of this display)
    /// when given, leaving the calling thread's current context as it was; null (with one log
    /// line) when none can be made.
    virtual std::unique_ptr<GLContextBackend> createContext(GLContextBackend* sharegroup) = 0;
};

/// The process's headless display (EGL surfaceless), set up on first use; null (with one log
/// line) when the driver has none.
GLDisplay* headlessGLDisplay();

/// The display of the windowed Window, set while one exists, else null. New contexts draw for it
/// while it is set and are headless otherwise.
GLDisplay* windowGLDisplay();
void setWindowGLDisplay(GLDisplay* display);

}  // namespace host
