#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/core/RefPtr.h"

namespace engine {

/// Plays an action backwards: normalised time t becomes 1 - t. It holds a clone, so the action
/// passed in stays untouched.
class ReverseTime : public ActionInterval {
public:
    /// Null (with a log line) when the action is null or cannot be cloned.
    static ReverseTime* create(FiniteTimeAction* action);

    /// Holds the action itself (create passes it a clone); refuses a null one.
    bool initWithAction(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    /// The forward action: a clone of the one held.
    FiniteTimeAction* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ReverseTime() = default;

    ReverseTime(const ReverseTime&) = delete;
    ReverseTime& operator=(const ReverseTime&) = delete;

    RefPtr<FiniteTimeAction> _other;
};

}  // namespace engine
