#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace engine {

template <class Signature>
class HeldCallback;

/// Holds a stored callback across its call. A callback may replace or clear the very slot it is
/// stored in (a one-shot that disarms itself, a button that rewires itself), which would destroy
/// the closure while it runs. So the closure is moved out for the call, and the slot holds a
/// stand-in that calls the same closure; afterwards the closure, with whatever state the call left
/// in it, goes back into the slot, unless the call stored something else there. The slot's owner
/// must outlive the holder.
template <class R, class... Params>
class HeldCallback<R(Params...)> {
public:
    using Function = std::function<R(Params...)>;

    /// The slot must hold a callback.
    explicit HeldCallback(Function& slot)
        : _slot(slot), _held(std::make_shared<Function>(std::move(slot))) {
        _slot = StandIn{_held};
    }

    ~HeldCallback() {
        const StandIn* standIn = _slot.template target<StandIn>();
        if (standIn == nullptr || standIn->function != _held) {
            return;
        }
        // A copy of the stand-in taken during the call keeps calling the held closure.
        if (_held.use_count() == 2) {
            _slot = std::move(*_held);
        } else {
            _slot = *_held;
        }
    }

    HeldCallback(const HeldCallback&) = delete;
    HeldCallback& operator=(const HeldCallback&) = delete;

    template <class... Args>
    R operator()(Args&&... args) const {
        return (*_held)(std::forward<Args>(args)...);
    }

private:
    struct StandIn {
        std::shared_ptr<Function> function;
        R operator()(Params... params) const {
            return (*function)(std::forward<Params>(params)...);
        }
    };

    Function& _slot;
    const std::shared_ptr<Function> _held;
};

/// Calls the callback stored in slot (which must be set), held across the call.
template <class R, class... Params, class... Args>
R callHeld(std::function<R(Params...)>& slot, Args&&... args) {
    const HeldCallback<R(Params...)> held(slot);
    return held(std::forward<Args>(args)...);
}

}  // namespace engine
