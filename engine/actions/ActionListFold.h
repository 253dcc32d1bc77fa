#pragma once

#include <cstdarg>

#include "engine/actions/ExtraAction.h"
#include "engine/actions/FiniteTimeAction.h"

namespace engine {

/// Folds a null-terminated list of actions from the left into nested pairs made by
/// Composite::createWithTwoActions, so (a, b, c) becomes ((a, b), c); a lone action pairs with
/// an extra action. A null first action, or a pair that cannot be made, gives null.
template <class Composite>
Composite* foldActionList(FiniteTimeAction* action1, va_list args) {
    if (action1 == nullptr) {
        return nullptr;
    }
    FiniteTimeAction* next = va_arg(args, FiniteTimeAction*);
    if (next == nullptr) {
        return Composite::createWithTwoActions(action1, ExtraAction::create());
    }
    Composite* result = nullptr;
    FiniteTimeAction* previous = action1;
    while (next != nullptr) {
        result = Composite::createWithTwoActions(previous, next);
        if (result == nullptr) {
            return nullptr;
        }
        previous = result;
        next = va_arg(args, FiniteTimeAction*);
    }
    return result;
}

}  // namespace engine
