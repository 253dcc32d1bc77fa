#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature>
class HeldFunction;

/// A stored callback whose every call holds it: a callback slot that is safe to call from the
/// object that keeps it, whatever the call does. The call may clear or replace this very
/// callback (a one-shot that disarms itself, a handler that rewires itself) or let go of the
/// object that keeps it (a listener freed in its own callback). So the closure lives in a block
/// of its own that the callback and every call under way share: a call takes a share, calls the
/// closure and lets its share go, so the closure finishes intact whatever became of the
/// callback, and after it the call touches nothing of the callback. A call costs two counts and
/// no allocation; setting a callback allocates its block.
///
/// Used as std::function is: set from any callable or nullptr, tested as a bool, compared with
/// nullptr, called. A copy is a copy of the callback, with a closure of its own.
template <class R, class... Params>
class HeldFunction<R(Params...)> {
public:
    using Function = std::function<R(Params...)>;

    HeldFunction() noexcept = default;
    HeldFunction(std::nullptr_t) noexcept {}
    /// From any callable a std::function takes; an empty one (a null function pointer, an empty
    /// std::function) gives an empty callback, as it would for std::function.
    template <class Callable,
              class = std::enable_if_t<!std::is_same<std::decay_t<Callable>, HeldFunction>::value &&
                                       std::is_constructible<Function, Callable&&>::value>>
    HeldFunction(Callable&& callable)
        : _share(Share::make(Function(std::forward<Callable>(callable)))) {}
    HeldFunction(const HeldFunction& other)
        : _share(other ? Share::make(Function(other._share.function())) : Share()) {}
    HeldFunction(HeldFunction&& other) noexcept = default;

    /// The new callback is in place before the old one goes: the old closure may be the last
    /// holder of what the new one needs, and a call under way keeps it alive anyway.
    HeldFunction& operator=(HeldFunction other) noexcept {
        _share.swap(other._share);
        return *this;
    }

    explicit operator bool() const noexcept { return _share.closure() != nullptr; }

    /// Calls the callback, which must be set. The call holds a share of the closure and, once
    /// the closure returns, touches only that share: this callback, and the object that keeps
    /// it, may be gone by then.
    R operator()(Params... params) const {
        if (!*this) {
            throw std::bad_function_call();
        }
        const Share call(_share.closure());
        return call.function()(std::forward<Params>(params)...);
    }

    friend bool operator==(const HeldFunction& callback, std::nullptr_t) noexcept {
        return !callback;
    }
    friend bool operator==(std::nullptr_t, const HeldFunction& callback) noexcept {
        return !callback;
    }
    friend bool operator!=(const HeldFunction& callback, std::nullptr_t) noexcept {
        return static_cast<bool>(callback);
    }
    friend bool operator!=(std::nullptr_t, const HeldFunction& callback) noexcept {
        return static_cast<bool>(callback);
    }

private:
    // The closure's block, and the count of its shares.
    struct Closure {
        explicit Closure(Function&& function) : function(std::move(function)) {}
        const Function function;
        long shares = 0;
    };

    /// A share of a closure, or of none: the last share to go deletes the closure.
    class Share {
    public:
        Share() noexcept = default;
        explicit Share(Closure* closure) noexcept : _closure(closure) {
            if (_closure != nullptr) {
                ++_closure->shares;
            }
        }
        /// A share of a new block that holds function, or of none when function is empty.
        static Share make(Function&& function) {
            return Share(function ? new Closure(std::move(function)) : nullptr);
        }
        Share(Share&& other) noexcept : _closure(other._closure) { other._closure = nullptr; }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        Share& operator=(Share&&) = delete;
        ~Share() {
            if (_closure != nullptr && --_closure->shares == 0) {
                delete _closure;
            }
        }

        void swap(Share& other) noexcept { std::swap(_closure, other._closure); }
        Closure* closure() const { return _closure; }
        /// The closure's function; the closure must be there.
        const Function& function() const { return _closure->function; }

    private:
        Closure* _closure = nullptr;
    };

    Share _share;
};

}  // namespace engine
