#pragma once

#include <functional>
#include <utility>

namespace engine {

template <class Signature>
class HeldFunction;

/// What a std::function callback slot holds once it has been called held (see callHeld): the
/// slot's callback, whose every call holds it, so that the call survives whatever it does to the
/// slot.
///
/// A call may clear or replace the very slot that holds this object, or let go of the object
/// that keeps the slot, and so destroy this object while the call runs. So this object is only a
/// handle: the closure lives in a block of its own, which this object makes and which counts its
/// shares (one for this object, one for each call under way). A call takes a share before it
/// calls the closure and lets it go after; this object lets go of its own when it goes; and
/// whichever lets go of the last share destroys the block. The closure thus finishes intact with
/// the state the call left in it, and after the call nothing of the slot or of this object is
/// touched. Where and how the slot's std::function keeps this object is its own affair.
///
/// A copy is a copy of the callback, with a block of its own; a moved-from one is empty and
/// throws when called, as an empty std::function does. Like the std::function it lives in, it is
/// used on one thread at a time.
template <class R, class... Params>
class HeldFunction<R(Params...)> {
public:
    using Function = std::function<R(Params...)>;

    explicit HeldFunction(Function&& function) : _block(new Block(std::move(function))) {}
    HeldFunction(const HeldFunction& other)
        : _block(other._block != nullptr ? new Block(other._block->function) : nullptr) {}
    HeldFunction(HeldFunction&& other) noexcept : _block(std::exchange(other._block, nullptr)) {}
    HeldFunction& operator=(const HeldFunction&) = delete;
    HeldFunction& operator=(HeldFunction&&) = delete;

    ~HeldFunction() {
        if (_block != nullptr) {
            Block::letGo(_block);
        }
    }

    /// Calls the closure; the call holds a share of its block, and once the closure returns
    /// touches only that share.
    R operator()(Params... params) const {
        if (_block == nullptr) {
            throw std::bad_function_call();
        }
        const Share share(_block);
        return share.block->function(std::forward<Params>(params)...);
    }

    /// The HeldFunction that slot holds; when it holds another callback, that callback moves
    /// into a new HeldFunction first. An empty slot throws, as calling it would.
    static const HeldFunction& heldBy(Function& slot) {
        const HeldFunction* held = slot.template target<HeldFunction>();
        return held != nullptr ? *held : holdIn(slot);
    }

private:
    /// Moves the callback of slot into a HeldFunction that slot then holds: a slot's first held
    /// call, and its first after it was given another callback, come here.
    __attribute__((noinline)) static const HeldFunction& holdIn(Function& slot) {
        if (!slot) {
            throw std::bad_function_call();
        }
        slot = HeldFunction(std::move(slot));
        return *slot.template target<HeldFunction>();
    }

    struct Block {
        explicit Block(Function&& function) : function(std::move(function)) {}
        explicit Block(const Function& function) : function(function) {}

        static void letGo(Block* block) {
            if (--block->shares == 0) {
                delete block;
            }
        }

        Function function;
        long shares = 1;
    };

    /// A call's share of the block, let go when the call returns or throws.
    struct Share {
        explicit Share(Block* block) : block(block) { ++block->shares; }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        ~Share() { Block::letGo(block); }
        Block* const block;
    };

    Block* _block;
};

}  // namespace engine
