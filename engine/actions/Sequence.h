#pragma once

#include <cstdarg>

#include "engine/actions/ActionInterval.h"
#include "engine/core/RefPtr.h"

namespace engine {

/// Runs two actions one after the other. Longer lists fold from the left into nested pairs:
/// (a, b, c) is ((a, b), c). Every inner action is brought to its end and stopped before the next
/// one starts, even when one long frame skips over it.
class Sequence : public ActionInterval {
public:
    /// A null-terminated list of actions. A null first action gives null; a lone action runs with
    /// an extra action that takes no time.
    static Sequence* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    /// The same on a prepared argument list that follows action1.
    static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
    /// Null (with a log line) when either action is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    ~Sequence() override;

    /// Lasts as long as both together; refuses a null action.
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    /// Null when a part cannot be cloned.
    Sequence* clone() const override;
    /// The reversed parts in the opposite order; null when a part has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence() = default;

    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    RefPtr<FiniteTimeAction> _actions[2];
    /// The share of the first action in the whole duration.
    float _split = 0.0f;
    /// The index of the inner action updated last; -1 before any.
    int _last = -1;
};

}  // namespace engine
