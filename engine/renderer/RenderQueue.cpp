/*
 * Files queued commands into five lists by global Z order and by the 3D and transparent flags. On
 * sort it orders the transparent 3D list and the negative and positive lists. It also saves and
 * restores the cull face, depth test and depth write state for a queue.
 */
#include "engine/renderer/RenderQueue.h"

#include <algorithm>

#include "engine/renderer/RenderCommand.h"

namespace engine {

void RenderQueue::push(RenderCommand* command) {
    const float z = command->getGlobalOrder();
    // Only a global Z of exactly 0 looks at the flags. A 3D command at Z 2 goes to GLOBALZ_POS
    // with the 2D ones, and a transparent 3D one at Z 0 goes to TRANSPARENT_3D.
    if (z < 0) {
        _commands[GLOBALZ_NEG].push_back(command);
    } else if (z > 0) {
        _commands[GLOBALZ_POS].push_back(command);
    } else if (!command->is3D()) {
        _commands[GLOBALZ_ZERO].push_back(command);
    } else if (command->isTransparent()) {
        _commands[TRANSPARENT_3D].push_back(command);
    } else {
        _commands[OPAQUE_3D].push_back(command);
    }
}

void RenderQueue::sort() {
    // std::sort, not a stable sort: the stable one allocates on every call.
    std::sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(),
              [](const RenderCommand* a, const RenderCommand* b) {
                  // Greater depth comes first, so far commands are drawn before near ones.
                  return a->getDepth() > b->getDepth();
              });
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        // Ascending: a command at −5 comes before one at −1, and one at 1 before one at 3.
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), byGlobalOrder);
    std::sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), byGlobalOrder);
}

void RenderQueue::clear() {
    for (std::vector<RenderCommand*>& commands : _commands) {
        commands.clear();
    }
}

std::size_t RenderQueue::size() const {
    std::size_t total = 0;
    for (const std::vector<RenderCommand*>& commands : _commands) {
        total += commands.size();
    }
    return total;
}

void RenderQueue::saveRenderState() {
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_isDepthWrite);
}

// Each of the three settings is set back explicitly in both directions, whatever the queue's
// commands changed in between.
void RenderQueue::restoreRenderState() {
    if (_isCullEnabled) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (_isDepthEnabled) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(_isDepthWrite);
}

}  // namespace engine
