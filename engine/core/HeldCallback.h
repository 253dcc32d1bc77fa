#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Ref.h"

namespace engine {

namespace detail {

/// The closure of a slot that has been called held, in a block of its own that the slot's
/// stand-in and every call under way share. A call that replaces or clears its slot, or lets go
/// of the slot's owner, so ends only the slot's share: the closure stays whole until the call
/// returns, and nothing is moved or written back around a call, which therefore costs no
/// allocation. The block is made at a slot's first held call, and again after the slot is given
/// another callback.
template <class R, class... Params>
class HeldClosure {
public:
    using Function = std::function<R(Params...)>;

    HeldClosure(const HeldClosure&) = delete;
    HeldClosure& operator=(const HeldClosure&) = delete;

    /// A share of a closure: the last share to go deletes it.
    class Share {
    public:
        explicit Share(HeldClosure* closure) noexcept : _closure(closure) { ++_closure->_shares; }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        ~Share() {
            if (--_closure->_shares == 0) {
                delete _closure;
            }
        }

        HeldClosure* closure() const { return _closure; }
        template <class... Args>
        R operator()(Args&&... args) const {
            return _closure->_function(std::forward<Args>(args)...);
        }

    private:
        HeldClosure* const _closure;
    };

    /// What the slot holds once it has been called held: a share that calls the closure. A copy
    /// of the slot is a copy of the callback, with a closure of its own, as for any
    /// std::function.
    class StandIn {
    public:
        explicit StandIn(HeldClosure* closure) noexcept : _share(closure) {}
        StandIn(StandIn&& other) noexcept : _share(other._share.closure()) {}
        StandIn(const StandIn& other)
            : _share(new HeldClosure(Function(other._share.closure()->_function))) {}
        StandIn& operator=(const StandIn&) = delete;

        R operator()(Params... params) const {
            const Share call(_share.closure());
            return call(std::forward<Params>(params)...);
        }
        HeldClosure* closure() const { return _share.closure(); }

    private:
        Share _share;
    };

    /// The shared closure of the callback in slot, which must be set.
    static HeldClosure* of(Function& slot) {
        if (const StandIn* standIn = slot.template target<StandIn>()) {
            return standIn->closure();
        }
        return moveOut(slot);
    }

private:
    explicit HeldClosure(Function&& function) : _function(std::move(function)) {}

    // The slot's first held call: its closure moves into a block, and the slot takes a share.
    __attribute__((noinline)) static HeldClosure* moveOut(Function& slot) {
        auto* closure = new HeldClosure(std::move(slot));
        slot = StandIn(closure);
        return closure;
    }

    Function _function;
    long _shares = 0;
};

}  // namespace detail

template <class Signature>
class HeldCallback;

/// Holds a stored callback across its call. A callback may replace or clear the very slot it is
/// stored in (a one-shot that disarms itself, a button that rewires itself), which would destroy
/// the closure while it runs; and it may let go of the object that keeps the slot (a selector that
/// shuts its manager down, a listener freed in its own callback), which frees the slot itself. So
/// the holder takes a share of the closure, which the slot keeps in a block of its own from its
/// first held call on (see detail::HeldClosure), and after the call it touches neither the slot
/// nor its owner: whatever the call does to them, the closure finishes intact with the state the
/// call left in it, the slot ends as the call left it, and the owner may be gone. The holder is
/// made from the owner and the member that is the slot, so a slot is always reached through the
/// engine object that keeps it. A call allocates nothing.
template <class R, class... Params>
class HeldCallback<R(Params...)> {
public:
    using Function = std::function<R(Params...)>;

    /// The slot, owner's member, must hold a callback.
    template <class Owner, class Keeper>
    HeldCallback(Owner* owner, Function Keeper::*slot) : _closure(Closure::of(owner->*slot)) {
        static_assert(std::is_base_of<Ref, Owner>::value,
                      "the owner of a held callback is an engine object");
    }

    HeldCallback(const HeldCallback&) = delete;
    HeldCallback& operator=(const HeldCallback&) = delete;

    template <class... Args>
    R operator()(Args&&... args) const {
        return _closure(std::forward<Args>(args)...);
    }

private:
    using Closure = detail::HeldClosure<R, Params...>;

    const typename Closure::Share _closure;
};

/// Calls the callback that owner keeps in its member slot (which must be set), held across the
/// call; the call may let go of owner.
template <class Owner, class Keeper, class R, class... Params, class... Args>
R callHeld(Owner* owner, std::function<R(Params...)> Keeper::*slot, Args&&... args) {
    const HeldCallback<R(Params...)> held(owner, slot);
    return held(std::forward<Args>(args)...);
}

}  // namespace engine
