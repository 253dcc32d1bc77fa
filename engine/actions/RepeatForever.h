#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/core/RefPtr.h"

namespace engine {

/// Restarts an interval action endlessly, carrying the time a frame overshot the end into the
/// next round. It is never done: it ends only when its node's actions are removed. Its own
/// duration stays 0.
class RepeatForever : public ActionInterval {
public:
    /// Null (with a log line) when the action is null.
    static RepeatForever* create(ActionInterval* action);

    bool initWithAction(ActionInterval* action);

    ActionInterval* getInnerAction() const { return _innerAction.get(); }

    /// Null when the inner action cannot be cloned.
    RepeatForever* clone() const override;
    /// Repeats the inner action's reverse; null when it has none.
    RepeatForever* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    RepeatForever() = default;

    RepeatForever(const RepeatForever&) = delete;
    RepeatForever& operator=(const RepeatForever&) = delete;

    RefPtr<ActionInterval> _innerAction;
};

}  // namespace engine
