#pragma once

#include <functional>

#include "engine/renderer/RenderCommand.h"

namespace engine {

/// Drawing done by its owner's own code: the renderer flushes its batches and calls the
/// callback in the command's place in the queue.
class CustomCommand : public RenderCommand {
public:
    explicit CustomCommand(Ref* owner);
    ~CustomCommand() override;

    /// Exactly RenderCommand::init.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);
    /// Sets the global Z order only; 3D flag and depth keep their values.
    void init(float globalZOrder);

    /// Calls the callback when one is set.
    void execute();

    /// Set directly by the owner, usually bound to one of its member functions.
    std::function<void()> func;
};

}  // namespace engine
