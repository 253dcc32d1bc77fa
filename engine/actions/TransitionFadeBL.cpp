/*
 * Creates the transition and supplies its tile wave. The wave is a FadeOutBLTiles action that
 * lasts the whole transition, over the grid size the base start passes in.
 */
#include "engine/actions/TransitionFadeBL.h"

#include <new>

#include "engine/actions/FadeOutBLTiles.h"

namespace engine {

TransitionFadeBL* TransitionFadeBL::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionFadeBL();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size) {
    return FadeOutBLTiles::create(_duration, size);
}

}  // namespace engine
