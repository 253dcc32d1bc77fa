/*
 * Creates the transition and supplies its tile wave. The wave is a FadeOutDownTiles action that
 * lasts the whole transition, over the grid size the base start passes in.
 */
#include "engine/actions/TransitionFadeDown.h"

#include <new>

#include "engine/actions/FadeOutDownTiles.h"

namespace engine {

TransitionFadeDown* TransitionFadeDown::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionFadeDown();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size) {
    return FadeOutDownTiles::create(_duration, size);
}

}  // namespace engine
