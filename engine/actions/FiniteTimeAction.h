#pragma once

#include "engine/actions/Action.h"

namespace engine {

/// An action that lasts a known time: the base of timed and instant actions.
class FiniteTimeAction : public Action {
public:
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

    /// Seconds the action lasts.
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    FiniteTimeAction();

    float _duration;
};

}  // namespace engine
