#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/HeldFunction.h"
#include "engine/core/Ref.h"

namespace engine {

/// Calls the callback that owner keeps in its std::function member slot (which must be set),
/// held across the call: the one call form for every callback slot the engine calls (a node's
/// lifecycle callbacks, a menu item's, a call action's, the listeners' touch, key,
/// acceleration and custom callbacks, the music-completion selector).
///
/// A callback may replace or clear the very slot it is stored in (a one-shot that disarms
/// itself, a button that rewires itself), which would destroy the closure while it runs; and it
/// may let go of the object that keeps the slot (an action that ends its node, a selector that
/// ends its manager), which frees the slot itself. So at its first held call, and again after it
/// is given another callback, the slot's closure moves into a HeldFunction that the slot then
/// holds, and the call goes through that: whatever the call does to the slot or its owner, the
/// closure finishes intact with the state the call left in it, the slot ends as the call left
/// it, and nothing of either is touched after the call. The slot stays a std::function, read,
/// copied, compared and swapped as one; a copy of it is a copy of the callback, with a closure of
/// its own. A held call allocates nothing, but for the HeldFunction and its block at the slot's
/// first; each asks the slot once, through std::function::target, whether it still holds its
/// HeldFunction.
template <class Owner, class Keeper, class R, class... Params, class... Args>
R callHeld(Owner* owner, std::function<R(Params...)> Keeper::*slot, Args&&... args) {
    static_assert(std::is_base_of<Ref, Owner>::value,
                  "the owner of a held callback is an engine object");
    return HeldFunction<R(Params...)>::heldBy(owner->*slot)(std::forward<Args>(args)...);
}

}  // namespace engine
