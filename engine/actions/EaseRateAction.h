#pragma once

#include "engine/actions/ActionEase.h"

namespace engine {

/// An ease whose curve has a rate.
class EaseRateAction : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float rate);

    float getRate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }

protected:
    EaseRateAction() = default;

    float _rate = 0.0f;
};

}  // namespace engine
