#pragma once

#include "engine/actions/EaseRateAction.h"

namespace engine {

/// Eases both ends: a rate-power ease-in to the middle, then the mirrored ease-out.
class EaseInOut : public EaseRateAction {
public:
    /// Null (with a log line) when the action is null.
    static EaseInOut* create(ActionInterval* action, float rate);

    EaseInOut* clone() const override;
    /// The reversed inner action eased with the same rate. Null when the inner action has no
    /// reverse.
    EaseInOut* reverse() const override;
    void update(float t) override;

protected:
    EaseInOut() = default;
};

}  // namespace engine
