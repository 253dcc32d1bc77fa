#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Ref.h"

namespace engine {

namespace detail {

/// A callback's closure in a block of its own, which the slot that keeps the callback and every
/// call under way share. A call that replaces or clears its slot, or lets go of the slot's owner,
/// so ends only the slot's share: the closure stays whole until the call returns, and nothing is
/// moved or written back around a call, which therefore costs no allocation. A HeldFunction keeps
/// its closure in a block from the start; a std::function slot called through callHeld moves its
/// closure into one at its first held call, and again after it is given another callback.
template <class R, class... Params>
class HeldClosure {
public:
    using Function = std::function<R(Params...)>;

    HeldClosure(const HeldClosure&) = delete;
    HeldClosure& operator=(const HeldClosure&) = delete;

    /// A share of a closure, or of none: the last share to go deletes the closure.
    class Share {
    public:
        Share() noexcept = default;
        explicit Share(HeldClosure* closure) noexcept : _closure(closure) {
            if (_closure != nullptr) {
                ++_closure->_shares;
            }
        }
        /// A share of a new block that holds function, or of none when function is empty.
        static Share make(Function&& function) {
            return Share(function ? new HeldClosure(std::move(function)) : nullptr);
        }
        Share(Share&& other) noexcept : _closure(other._closure) { other._closure = nullptr; }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        Share& operator=(Share&&) = delete;
        ~Share() {
            if (_closure != nullptr && --_closure->_shares == 0) {
                delete _closure;
            }
        }

        void swap(Share& other) noexcept { std::swap(_closure, other._closure); }
        HeldClosure* closure() const { return _closure; }
        /// Calls the closure, which must be there.
        template <class... Args>
        R operator()(Args&&... args) const {
            return _closure->_function(std::forward<Args>(args)...);
        }

    private:
        HeldClosure* _closure = nullptr;
    };

    /// What a std::function slot holds once it has been called held: a share that calls the
    /// closure. A copy of the slot is a copy of the callback, with a closure of its own, as for
    /// any std::function.
    class StandIn {
    public:
        explicit StandIn(HeldClosure* closure) noexcept : _share(closure) {}
        StandIn(StandIn&& other) noexcept : _share(other._share.closure()) {}
        StandIn(const StandIn& other) : _share(new HeldClosure(other._share.closure()->copy())) {}
        StandIn& operator=(const StandIn&) = delete;

        R operator()(Params... params) const {
            const Share call(_share.closure());
            return call(std::forward<Params>(params)...);
        }
        HeldClosure* closure() const { return _share.closure(); }

    private:
        Share _share;
    };

    /// The shared closure of the callback in the std::function slot, which must be set.
    static HeldClosure* of(Function& slot) {
        if (const StandIn* standIn = slot.template target<StandIn>()) {
            return standIn->closure();
        }
        return moveOut(slot);
    }

    /// A copy of the callback, for a copy of a slot.
    Function copy() const { return _function; }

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

/// Holds a callback kept in a std::function slot across its call: the form for slots whose type
/// is std::function by contract (a node's lifecycle callbacks, a menu item's, a call action's);
/// a slot whose type is the engine's to choose is a HeldFunction, whose every call holds itself.
/// A callback may replace or clear the very slot it is stored in (a one-shot that disarms
/// itself, a button that rewires itself), which would destroy the closure while it runs; and it
/// may let go of the object that keeps the slot (an action that ends its node, a button that
/// closes its menu), which frees the slot itself. So the holder takes a share of the closure,
/// which the slot keeps in a block of its own from its first held call on (see
/// detail::HeldClosure), and after the call it touches neither the slot nor its owner: whatever
/// the call does to them, the closure finishes intact with the state the call left in it, the
/// slot ends as the call left it, and the owner may be gone. The holder is made from the owner
/// and the member that is the slot, so a slot is always reached through the engine object that
/// keeps it. A call allocates nothing.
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
