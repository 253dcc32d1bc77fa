#pragma once

#include "engine/actions/ActionInstant.h"

namespace engine {

/// Hides its node at once.
class Hide : public ActionInstant {
public:
    static Hide* create();

    Hide* clone() const override;
    /// The opposite: a show action.
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Hide() = default;
};

}  // namespace engine
