#pragma once

#include "engine/actions/FiniteTimeAction.h"

namespace engine {

/// The empty filler that lets a list of one action form a sequence or a spawn: it lasts no time,
/// does nothing and is always done.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override;
    void update(float t) override;

protected:
    ExtraAction() = default;
};

}  // namespace engine
