#pragma once

#include "engine/core/RefPtr.h"
#include "engine/renderer/RenderCommand.h"

namespace engine {

class GroupCommandManager;

/// Stands in its parent queue for a render queue of its own: the commands queued between
/// Renderer::pushGroup with its id and Renderer::popGroup are drawn where the group command is
/// reached. It holds its queue id from construction to destruction.
class GroupCommand : public RenderCommand {
public:
    /// Takes a queue id from the Director's renderer; −1 (never drawn) when there is none.
    explicit GroupCommand(Ref* owner);
    /// Gives the id back.
    ~GroupCommand() override;

    /// Sets the global Z order; the id is given back and taken again, which keeps it.
    void init(float globalOrder);

    int getRenderQueueID() const { return _renderQueueID; }

protected:
    // Kept, so that the id can be given back even after the renderer is gone.
    RefPtr<GroupCommandManager> _manager;
    int _renderQueueID = -1;
};

}  // namespace engine
