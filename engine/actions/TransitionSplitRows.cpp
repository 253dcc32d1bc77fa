/*
 * Keeps the column transition's sequence, grid node, easing and drawing, replacing only the
 * half-action with three rows over half the duration.
 */
#include "engine/actions/TransitionSplitRows.h"

#include <new>

#include "engine/actions/SplitRows.h"

namespace engine {

TransitionSplitRows* TransitionSplitRows::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionSplitRows();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

ActionInterval* TransitionSplitRows::action() {
    return SplitRows::create(_duration / 2.0f, 3);
}

}  // namespace engine
