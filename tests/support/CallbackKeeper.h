#pragma once

#include <functional>

#include "engine/core/HeldCallback.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {
namespace test {

/// An engine object that keeps a callback in a std::function slot, as the engine's callback
/// owners do.
class CallbackKeeper : public Ref {
public:
    using Slot = std::function<int(int)>;

    static RefPtr<CallbackKeeper> make() {
        return RefPtr<CallbackKeeper>::adopt(new CallbackKeeper());
    }

    /// The slot's callback called held, with 0.
    int callHeldOnce() { return callHeld(this, &CallbackKeeper::slot, 0); }

    Slot slot;
};

}  // namespace test
}  // namespace engine
