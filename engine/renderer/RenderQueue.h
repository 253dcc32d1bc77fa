#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <vector>

namespace engine {

class RenderCommand;

/// The commands of one render queue, split by global Z order and kind so that each list is drawn
/// with its own depth state, plus the cull and depth state found when the queue was entered.
class RenderQueue {
public:
    enum QUEUE_GROUP {
        GLOBALZ_NEG = 0,
        OPAQUE_3D = 1,
        TRANSPARENT_3D = 2,
        GLOBALZ_ZERO = 3,
        GLOBALZ_POS = 4,
        QUEUE_COUNT = 5,
    };

    /// Files the command by its global Z order: below 0, above 0, or at 0 by its 3D and
    /// transparent flags.
    void push(RenderCommand* command);
    /// Transparent 3D commands far to near, negative and positive lists by global Z ascending;
    /// the zero and opaque lists keep the order of queueing. Equal keys keep no order.
    void sort();
    /// Empties every list (keeping their storage).
    void clear();

    const std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) const {
        return _commands[group];
    }
    /// The number of commands in all lists.
    std::size_t size() const;

    /// Remembers whether cull face and depth test are enabled and the depth write mask.
    void saveRenderState();
    /// Puts back what saveRenderState remembered.
    void restoreRenderState();

protected:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    GLboolean _isDepthWrite = GL_FALSE;
};

}  // namespace engine
