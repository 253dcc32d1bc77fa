#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/HeldFunction.h"
#include "engine/core/Ref.h"

namespace engine {

/// Calls the callback that owner keeps in its member slot (which must be set), held across the
/// call: the form for slots whose type is std::function by contract (a node's lifecycle
/// callbacks, a menu item's, a call action's); a slot whose type is the engine's to choose is a
/// HeldFunction, whose every call holds itself.
///
/// A callback may replace or clear the very slot it is stored in (a one-shot that disarms
/// itself, a button that rewires itself), which would destroy the closure while it runs; and it
/// may let go of the object that keeps the slot (an action that ends its node, a button that
/// closes its menu), which frees the slot itself. So at its first held call, and again after it
/// is given another callback, the slot's closure moves into a HeldFunction that the slot then
/// holds, and the call goes through that: whatever the call does to the slot or its owner, the
/// closure finishes intact with the state the call left in it, the slot ends as the call left
/// it, and nothing of either is touched after the call. The slot is reached through the engine
/// object that keeps it; a call allocates nothing, and a copy of the slot is a copy of the
/// callback, with a closure of its own.
template <class Owner, class Keeper, class R, class... Params, class... Args>
R callHeld(Owner* owner, std::function<R(Params...)> Keeper::*slot, Args&&... args) {
    static_assert(std::is_base_of<Ref, Owner>::value,
                  "the owner of a held callback is an engine object");
    using Held = HeldFunction<R(Params...)>;
    std::function<R(Params...)>& function = owner->*slot;
    const Held* held = function.template target<Held>();
    if (held == nullptr) {
        function = Held(std::move(function));
        held = function.template target<Held>();
    }
    return (*held)(std::forward<Args>(args)...);
}

}  // namespace engine
