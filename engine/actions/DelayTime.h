#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Waits for its duration and changes nothing.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float d);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;

protected:
    DelayTime() = default;
};

}  // namespace engine
