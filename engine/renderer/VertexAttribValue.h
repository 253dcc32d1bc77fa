#pragma once

#include <GLES2/gl2.h>

#include <functional>

namespace engine {

struct VertexAttrib;

/// The value a program state keeps for one vertex attribute: a pointer description handed to
/// glVertexAttribPointer, or a callable that describes the array itself. Sent only when enabled.
class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue();
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);

    void apply();

    bool isEnabled() const { return _enabled; }
    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* vertexAttrib) { _vertexAttrib = vertexAttrib; }

protected:
    VertexAttrib* _vertexAttrib;  // the program's record, refreshed when the state resolves
    bool _useCallback;
    bool _enabled;

    struct Pointer {
        GLint size;
        GLenum type;
        GLboolean normalized;
        GLsizei stride;
        const GLvoid* pointer;
    } _pointer;
    Callback _callback;
};

}  // namespace engine
