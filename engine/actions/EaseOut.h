#pragma once

#include "engine/actions/EaseRateAction.h"

namespace engine {

/// Eases the end: powf(t, 1 / rate), fast at the start and slow at the end.
class EaseOut : public EaseRateAction {
public:
    /// Null (with a log line) when the action is null.
    static EaseOut* create(ActionInterval* action, float rate);

    EaseOut* clone() const override;
    /// The reversed inner action eased with the inverse rate. Null when the inner action has no
    /// reverse.
    EaseOut* reverse() const override;
    void update(float t) override;

protected:
    EaseOut() = default;
};

}  // namespace engine
