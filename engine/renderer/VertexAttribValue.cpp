/*
 * Sends one vertex attribute's array description. apply does nothing until the attribute is
 * enabled; then it calls the stored callable if one is selected, or else passes the stored pointer
 * description for the attribute's index to glVertexAttribPointer.
 */
#include "engine/renderer/VertexAttribValue.h"

#include "engine/renderer/GLProgram.h"

namespace engine {

VertexAttribValue::VertexAttribValue() : VertexAttribValue(nullptr) {}

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib)
    : _vertexAttrib(vertexAttrib), _useCallback(false), _enabled(false), _pointer{} {}

void VertexAttribValue::apply() {
    if (!_enabled) {
        return;
    }
    if (_useCallback) {
        if (_callback) {
            _callback(_vertexAttrib);
        }
        return;
    }
    if (_vertexAttrib != nullptr) {
        glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type,
                              _pointer.normalized, _pointer.stride, _pointer.pointer);
    }
}

}  // namespace engine
