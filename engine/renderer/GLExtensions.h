#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace engine {

/// The vertex array object and buffer mapping entry points beyond OpenGL ES 2.0 core, looked up
/// once (they do not depend on the context); each is null when the GL library lacks it.
struct GLExtensions {
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray;
    PFNGLMAPBUFFEROESPROC mapBuffer;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer;

    static const GLExtensions& get();
};

}  // namespace engine
