#pragma once

#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Renderer;

/// Hands out render queue ids to group commands; an id given back is handed out again before a
/// new queue is made, so queues are reused rather than destroyed.
class GroupCommandManager : public Ref {
public:
    /// A manager making its queues in renderer.
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    GroupCommandManager(const GroupCommandManager&) = delete;
    GroupCommandManager& operator=(const GroupCommandManager&) = delete;

    /// The id given back last, or a new queue of the renderer; −1 once the renderer is gone.
    int getGroupID();
    /// Gives an id back for the next group; negative ids are not kept.
    void releaseGroupID(int groupID);

    /// Called by the renderer as it is destroyed; no queue is made afterwards.
    void forgetRenderer() { _renderer = nullptr; }

protected:
    Renderer* _renderer;
    std::vector<int> _unusedIDs;
};

}  // namespace engine
