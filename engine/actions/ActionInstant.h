#pragma once

#include "engine/actions/FiniteTimeAction.h"

namespace engine {

/// An action that happens at once: its first step delivers update(1) and it is then done.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;

    bool isDone() const override;
    void step(float dt) override;

protected:
    ActionInstant() = default;
};

}  // namespace engine
