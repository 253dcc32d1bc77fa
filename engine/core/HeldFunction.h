#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/HeldCallback.h"

namespace engine {

template <class Signature>
class HeldFunction;

/// A stored callback whose every call holds it: a callback slot that is safe to call from the
/// object that keeps it, whatever the call does. The call may clear or replace this very
/// callback (a one-shot that disarms itself, a handler that rewires itself) or let go of the
/// object that keeps it (a listener freed in its own callback); the closure keeps a block of its
/// own (see detail::HeldClosure) that the callback and every call under way share, so it
/// finishes intact, and after it the call touches nothing of the callback. A call costs two
/// counts and no allocation; setting a callback allocates its block.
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
        : _share(other ? Share::make(other._share.closure()->copy()) : Share()) {}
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
        return call(std::forward<Params>(params)...);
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
    using Share = typename detail::HeldClosure<R, Params...>::Share;

    Share _share;
};

}  // namespace engine
