#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/core/RefPtr.h"

namespace engine {

/// Wraps an interval action and bends its time: the wrapped action is handed a curve of the
/// normalised time instead of the time itself. The wrapper keeps its own elapsed time; the
/// wrapped action's step is never called, only its update. A plain ease passes the time through.
class ActionEase : public ActionInterval {
public:
    /// Takes the inner action's duration and retains it; refuses a null action.
    bool initWithAction(ActionInterval* action);

    virtual ActionInterval* getInnerAction();

    /// Null for a plain ease.
    ActionEase* clone() const override;
    /// Null for a plain ease.
    ActionEase* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ActionEase() = default;

    ActionEase(const ActionEase&) = delete;
    ActionEase& operator=(const ActionEase&) = delete;

    /// The curve's value held to [0, 1], so that an odd rate never hands the wrapped action a
    /// time it cannot take; a value that is not a number counts as the end.
    static float clampTime(float t);

    RefPtr<ActionInterval> _inner;
};

}  // namespace engine
