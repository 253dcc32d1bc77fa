#pragma once

#include "engine/actions/ActionInstant.h"

namespace engine {

/// Shows its node at once.
class Show : public ActionInstant {
public:
    static Show* create();

    Show* clone() const override;
    /// The opposite: a hide action.
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Show() = default;
};

}  // namespace engine
