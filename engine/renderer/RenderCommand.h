#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/math/Mat4.h"
#include "engine/math/Types.h"

namespace engine {

class GLProgramState;
class Ref;

/// One drawing request queued with the renderer. Commands are members of the objects that draw
/// them and are re-initialised every frame; the renderer dispatches on the type code, so commands
/// carry no virtual draw operation. Each command names the object it lives in, its owner, which
/// the renderer holds from the queuing to the end of the render that draws it: whoever queues a
/// command, and whatever lets go of the owner meanwhile, the render reads no freed command.
class RenderCommand {
public:
    enum class Type {
        UNKNOWN_COMMAND = 0,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        TRIANGLES_COMMAND = 7,
    };

    virtual ~RenderCommand();

    RenderCommand(const RenderCommand&) = delete;
    RenderCommand& operator=(const RenderCommand&) = delete;

    /// Stores the global Z order. With the render-as-3D visit flag (8) the command becomes 3D;
    /// without it, 3D is off and the depth is 0.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool value) { _skipBatching = value; }
    bool is3D() const { return _is3D; }
    float getDepth() const { return _depth; }
    /// The object the command lives in; null for one that lives elsewhere (a test's local), which
    /// its maker keeps until the render is over.
    Ref* getOwner() const { return _owner; }

protected:
    explicit RenderCommand(Ref* owner);

    Ref* const _owner;
    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

}  // namespace engine
