#pragma once

#include <cstdarg>

#include "engine/actions/ActionInterval.h"
#include "engine/core/RefPtr.h"

namespace engine {

/// Runs two actions at the same time. The shorter one is padded with a delay, so both see the
/// same normalised time and end together; the shorter part then holds its end.
class Spawn : public ActionInterval {
public:
    /// A null-terminated list of actions, folded from the left as a sequence's is. A null first
    /// action gives null; a lone action runs with an extra action that takes no time.
    static Spawn* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    /// The same on a prepared argument list that follows action1.
    static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
    /// Null (with a log line) when either action is null.
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    ~Spawn() override;

    /// Lasts as long as the longer action; refuses a null action.
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    /// Null when a part cannot be cloned.
    Spawn* clone() const override;
    /// The reversed parts; null when a part has no reverse.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;

    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;

    RefPtr<FiniteTimeAction> _one;
    RefPtr<FiniteTimeAction> _two;
};

}  // namespace engine
