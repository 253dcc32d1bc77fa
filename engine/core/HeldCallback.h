#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {

namespace detail {

/// Where a callback waits out its own call. While the call runs, the frame holds the closure
/// and the slot holds a stand-in that calls it; between calls the frame holds that stand-in,
/// ready for the next call. Frames are kept per thread and used again, so a call allocates
/// nothing: trading the closure for the stand-in is one swap of two std::function objects. Only
/// a thread's first held call, and the first after a call that let go of its stand-in (by
/// replacing or clearing its slot) or kept a copy of it, make a frame or a stand-in.
///
/// The stand-ins count themselves, so a frame knows whether a copy of its stand-in was taken
/// during the call. Such a copy keeps calling the closure that ran: the frame then stays with
/// the copies, which delete it when the last of them goes.
template <class R, class... Params>
class HeldFrame {
public:
    using Function = std::function<R(Params...)>;

    class StandIn {
    public:
        explicit StandIn(HeldFrame* frame) noexcept : _frame(frame) { ++_frame->_standIns; }
        StandIn(const StandIn& other) noexcept : StandIn(other._frame) {}
        StandIn& operator=(const StandIn&) = delete;
        ~StandIn() { _frame->standInGone(); }

        R operator()(Params... params) const {
            return _frame->_held(std::forward<Params>(params)...);
        }
        HeldFrame* frame() const { return _frame; }

    private:
        HeldFrame* const _frame;
    };

    HeldFrame(const HeldFrame&) = delete;
    HeldFrame& operator=(const HeldFrame&) = delete;

    /// A frame whose stand-in is ready, taken from this thread's spare frames.
    static HeldFrame* take() {
        HeldFrame* frame = s_spare;
        if (frame == nullptr || !frame->_held) {
            return takeReadied();
        }
        s_spare = frame->_nextSpare;
        return frame;
    }

    /// Trades the closure in slot for this frame's stand-in.
    void holdOut(Function& slot) { slot.swap(_held); }

    /// Calls the closure held out of its slot.
    template <class... Args>
    R call(Args&&... args) const {
        return _held(std::forward<Args>(args)...);
    }

    /// Ends the call: the closure goes back into slot unless the call stored something else
    /// there, and the frame goes back to the spares unless a copy of its stand-in still calls
    /// the closure.
    void giveBack(Function& slot) {
        const StandIn* standIn = slot.template target<StandIn>();
        const bool slotWaits = standIn != nullptr && standIn->frame() == this;
        if (slotWaits && _standIns == 1) {
            slot.swap(_held);
            spare();
        } else {
            giveBackChanged(slot, slotWaits);
        }
    }

private:
    HeldFrame() = default;
    ~HeldFrame() = default;

    __attribute__((noinline)) static HeldFrame* takeReadied() {
        HeldFrame* frame = s_spare;
        if (frame != nullptr) {
            s_spare = frame->_nextSpare;
        } else {
            frame = new HeldFrame();
            s_spareKeeper.keepSparesOfThisThread();
        }
        if (!frame->_held) {
            frame->_held = StandIn(frame);
        }
        return frame;
    }

    // The call did something with its slot or took a copy of the stand-in.
    __attribute__((noinline)) void giveBackChanged(Function& slot, bool slotWaits) {
        if (_standIns == (slotWaits ? 1 : 0)) {
            // The call replaced or cleared its slot: the closure that ran ends here, and the
            // next call through this frame makes a new stand-in.
            _held = nullptr;
            spare();
            return;
        }
        // A copy of the stand-in outlives the call: it keeps this closure, and the slot, when
        // it still waits for the closure, gets a copy of it.
        if (slotWaits) {
            slot = _held;
        }
        _standInsOwnFrame = true;
    }

    void spare() {
        _nextSpare = s_spare;
        s_spare = this;
    }

    void standInGone() {
        if (--_standIns == 0 && _standInsOwnFrame) {
            delete this;
        }
    }

    // Deletes this thread's spare frames when the thread ends. The list of spares itself is
    // a plain per-thread pointer, which a call reaches without a check that it was set up.
    class SpareKeeper {
    public:
        SpareKeeper() = default;
        SpareKeeper(const SpareKeeper&) = delete;
        SpareKeeper& operator=(const SpareKeeper&) = delete;
        ~SpareKeeper() {
            while (s_spare != nullptr) {
                HeldFrame* frame = s_spare;
                s_spare = frame->_nextSpare;
                delete frame;
            }
        }
        // Reached when a thread makes its first frame, which makes the thread end this keeper.
        void keepSparesOfThisThread() {}
    };

    // Counted before the closure or stand-in is let go of, so it is declared first.
    long _standIns = 0;
    bool _standInsOwnFrame = false;
    HeldFrame* _nextSpare = nullptr;
    Function _held;

    static thread_local HeldFrame* s_spare;
    static thread_local SpareKeeper s_spareKeeper;
};

template <class R, class... Params>
thread_local HeldFrame<R, Params...>* HeldFrame<R, Params...>::s_spare = nullptr;

template <class R, class... Params>
thread_local typename HeldFrame<R, Params...>::SpareKeeper HeldFrame<R, Params...>::s_spareKeeper;

}  // namespace detail

template <class Signature>
class HeldCallback;

/// Holds a stored callback, and the object that keeps it, across the callback's call. A
/// callback may replace or clear the very slot it is stored in (a one-shot that disarms itself,
/// a button that rewires itself), which would destroy the closure while it runs; and it may let
/// go of the object that keeps the slot (a selector that shuts its manager down, a listener
/// freed in its own callback), which would free the slot under the holder. So the holder is
/// made from the owner and the member that is the slot: it holds the owner, and moves the
/// closure out for the call, leaving in the slot a stand-in that calls the same closure;
/// afterwards the closure, with whatever state the call left in it, goes back into the slot,
/// unless the call stored something else there. A copy of the stand-in taken during the call
/// keeps calling the closure that ran. A call allocates nothing (see detail::HeldFrame).
template <class R, class... Params>
class HeldCallback<R(Params...)> {
public:
    using Function = std::function<R(Params...)>;

    /// The slot, owner's member, must hold a callback.
    template <class Owner, class Keeper>
    HeldCallback(Owner* owner, Function Keeper::*slot)
        : _owner(owner), _slot(owner->*slot), _frame(Frame::take()) {
        static_assert(std::is_base_of<Ref, Owner>::value,
                      "the owner of a held callback is an engine object, held by reference");
        _frame->holdOut(_slot);
    }

    ~HeldCallback() { _frame->giveBack(_slot); }

    HeldCallback(const HeldCallback&) = delete;
    HeldCallback& operator=(const HeldCallback&) = delete;

    template <class... Args>
    R operator()(Args&&... args) const {
        return _frame->call(std::forward<Args>(args)...);
    }

private:
    using Frame = detail::HeldFrame<R, Params...>;

    // Declared first: the owner is let go of only after the closure is back in its slot.
    const RefPtr<Ref> _owner;
    Function& _slot;
    Frame* const _frame;
};

/// Calls the callback that owner keeps in its member slot (which must be set), with the
/// callback and its owner held across the call.
template <class Owner, class Keeper, class R, class... Params, class... Args>
R callHeld(Owner* owner, std::function<R(Params...)> Keeper::*slot, Args&&... args) {
    const HeldCallback<R(Params...)> held(owner, slot);
    return held(std::forward<Args>(args)...);
}

}  // namespace engine
