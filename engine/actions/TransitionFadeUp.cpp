/*
 * Creates the transition and supplies its tile wave. The wave is a FadeOutUpTiles action that
 * lasts the whole transition, over the grid size the base start passes in.
 */
#include "engine/actions/TransitionFadeUp.h"

#include <new>

#include "engine/actions/FadeOutUpTiles.h"

namespace engine {

TransitionFadeUp* TransitionFadeUp::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionFadeUp();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size) {
    return FadeOutUpTiles::create(_duration, size);
}

}  // namespace engine
