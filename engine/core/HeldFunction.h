#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace engine {

template <class Signature>
class HeldFunction;

/// What a std::function callback slot holds once it has been called held (see callHeld): the
/// slot's callback, whose every call holds it, so that the call survives whatever it does to the
/// slot.
///
/// A call may clear or replace the very slot that holds this object, or let go of the object
/// that keeps the slot, and so destroy this object while the call runs. So the closure, with the
/// count of its shares (one for this object, one for each call under way), is an object of its
/// own made in this object's storage, and a flag beside it records that calls were still under
/// way when this object went. The destructor leaves the closure to those calls, and so does the
/// deallocation: a std::function keeps a target that is not trivially copyable on the heap and
/// frees it with its class's operator delete, which reads the flag. The last call to return then
/// destroys the closure and frees the storage. The closure thus finishes intact with the state
/// the call left in it, and after the call nothing of the slot is touched.
///
/// The closure lives in the block that the slot's std::function allocates for its target, one
/// cache line, so a held call reaches it through one block and allocates nothing. A copy is a
/// copy of the callback, with a closure of its own. Like the std::function it lives in, it is
/// used on one thread at a time.
template <class R, class... Params>
class HeldFunction<R(Params...)> {
public:
    using Function = std::function<R(Params...)>;

    explicit HeldFunction(Function&& function) { makeClosure(std::move(function)); }
    HeldFunction(const HeldFunction& other) { makeClosure(other.closure()->function); }
    HeldFunction(HeldFunction&& other) noexcept {
        makeClosure(std::move(other.closure()->function));
    }
    HeldFunction& operator=(const HeldFunction&) = delete;
    HeldFunction& operator=(HeldFunction&&) = delete;

    ~HeldFunction() {
        Closure* closure = this->closure();
        if (--closure->shares == 0) {
            closure->~Closure();
        } else {
            *leftToCalls(_storage) = true;
        }
    }

    static void* operator new(std::size_t size) {
        return ::operator new(size, std::align_val_t(kBlockAlignment));
    }
    /// Frees the storage, unless calls under way were left to free it.
    static void operator delete(void* storage, std::size_t size) {
        if (!*leftToCalls(storage)) {
            ::operator delete(storage, size, std::align_val_t(kBlockAlignment));
        }
    }

    /// Calls the closure; the call holds it, and once the closure returns touches only what this
    /// object left to its calls.
    R operator()(Params... params) const {
        const Call call(closure(), const_cast<unsigned char*>(_storage));
        return call.closure->function(std::forward<Params>(params)...);
    }

    /// The HeldFunction that slot holds; when it holds another callback, that callback moves
    /// into a new HeldFunction first. An empty slot throws, as calling it would.
    static const HeldFunction& heldBy(Function& slot) {
        const HeldFunction* held = slot.template target<HeldFunction>();
        return held != nullptr ? *held : holdIn(slot);
    }

    /// What a held call saw of a slot, kept beside the slot: the HeldFunction it found there and
    /// the slot's bytes then. The next held call finds the HeldFunction without asking the slot's
    /// std::function which callable it holds (a question through a call into it): a
    /// std::function is what its bytes are, and it changes only by being written, so a slot
    /// whose bytes are still those holds that HeldFunction still, whatever happened in between.
    /// A slot given another callback, cleared, moved from or swapped reads other bytes and is
    /// asked again. Since this object lives in a block of its own, as above, bytes that name it
    /// name it in no other slot either.
    class Sighting {
    public:
        /// The HeldFunction that slot, the one this sighting is kept beside, holds.
        const HeldFunction& heldBy(Function& slot) {
            if (std::memcmp(_bytes, static_cast<const void*>(&slot), sizeof(Function)) == 0 &&
                _held != nullptr) {
                return *_held;
            }
            return see(slot);
        }

    private:
        __attribute__((noinline)) const HeldFunction& see(Function& slot) {
            const HeldFunction& held = HeldFunction::heldBy(slot);
            _held = &held;
            std::memcpy(_bytes, static_cast<const void*>(&slot), sizeof(Function));
            return held;
        }

        const HeldFunction* _held = nullptr;
        unsigned char _bytes[sizeof(Function)] = {};
    };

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

    struct Closure {
        explicit Closure(Function&& function) : function(std::move(function)) {}
        explicit Closure(const Function& function) : function(function) {}
        Function function;
        long shares = 1;
    };

    /// A call under way: takes a share of the closure, and once the closure returns lets it go;
    /// the last share, when the holder went during the call, destroys the closure and frees the
    /// storage the holder left.
    struct Call {
        Call(Closure* closure, unsigned char* storage) : closure(closure), storage(storage) {
            ++closure->shares;
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        ~Call() {
            if (--closure->shares == 0) {
                closure->~Closure();
                ::operator delete(storage, sizeof(HeldFunction), std::align_val_t(kBlockAlignment));
            }
        }
        Closure* const closure;
        unsigned char* const storage;
    };

    static constexpr std::size_t kBlockAlignment = 64;
    // The closure comes first in the storage, the flag after it.
    static constexpr std::size_t kFlagOffset = sizeof(Closure);
    static_assert(kFlagOffset + sizeof(bool) <= kBlockAlignment, "a held callback fills one line");

    // The flag is made first: the deallocation that follows a construction that threw reads it.
    template <class Source>
    void makeClosure(Source&& function) {
        ::new (_storage + kFlagOffset) bool(false);
        ::new (_storage) Closure(std::forward<Source>(function));
    }
    Closure* closure() const {
        return std::launder(reinterpret_cast<Closure*>(const_cast<unsigned char*>(_storage)));
    }
    /// Whether the storage at storage is left to the calls under way: its holder went during
    /// them.
    static bool* leftToCalls(void* storage) {
        return std::launder(
            reinterpret_cast<bool*>(static_cast<unsigned char*>(storage) + kFlagOffset));
    }

    alignas(Closure) unsigned char _storage[kFlagOffset + sizeof(bool)];
};

}  // namespace engine
