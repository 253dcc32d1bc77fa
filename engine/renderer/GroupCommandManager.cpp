/*
 * Keeps the ids that group commands give back on a stack and hands out the last one first; it asks
 * the renderer for a new queue only when the stack is empty.
 */
#include "engine/renderer/GroupCommandManager.h"

#include "engine/renderer/Renderer.h"

namespace engine {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID() {
    if (!_unusedIDs.empty()) {
        int groupID = _unusedIDs.back();
        _unusedIDs.pop_back();
        return groupID;
    }
    return _renderer != nullptr ? _renderer->createRenderQueue() : -1;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    if (groupID >= 0) {
        _unusedIDs.push_back(groupID);
    }
}

}  // namespace engine
