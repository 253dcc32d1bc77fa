/*
 * Looks the five OES entry points up through the host GL context on the first call to get. The
 * function-local static is initialised only once, even when first calls run concurrently, and
 * every later call returns that same table.
 */
#include "engine/renderer/GLExtensions.h"

#include "host/gl/GLContext.h"

namespace engine {

const GLExtensions& GLExtensions::get() {
    static const GLExtensions functions = {
        reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(
            host::GLContext::getProcAddress("glGenVertexArraysOES")),
        reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(
            host::GLContext::getProcAddress("glDeleteVertexArraysOES")),
        reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(
            host::GLContext::getProcAddress("glBindVertexArrayOES")),
        reinterpret_cast<PFNGLMAPBUFFEROESPROC>(host::GLContext::getProcAddress("glMapBufferOES")),
        reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(
            host::GLContext::getProcAddress("glUnmapBufferOES")),
    };
    return functions;
}

}  // namespace engine
