#pragma once

#include "engine/actions/FiniteTimeAction.h"

namespace engine {

/// A timed action: each step turns the time run so far into a normalised time between 0 and 1
/// and hands it to update. The first step after a start always delivers 0, and the step in which
/// the time reaches the duration delivers 1.
class ActionInterval : public FiniteTimeAction {
public:
    ActionInterval* clone() const override = 0;

    /// Seconds run since the start; the first step after a start does not count.
    float getElapsed() const { return _elapsed; }

    /// A duration of 0 is kept as FLT_EPSILON so that the ratio of elapsed to duration is
    /// defined; so are a negative one and one that is not a number, which could never run to
    /// their end.
    bool initWithDuration(float d);

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    ActionInterval();

    float _elapsed;
    bool _firstTick;
};

}  // namespace engine
