#pragma once

#include "engine/actions/TransitionSplitCols.h"

namespace engine {

/// The outgoing scene splits into three rows that slide out left and right; halfway the
/// incoming scene slides in the same way.
class TransitionSplitRows : public TransitionSplitCols {
public:
    static TransitionSplitRows* create(float t, Scene* scene);

    /// Three rows over half the duration.
    ActionInterval* action() override;

protected:
    TransitionSplitRows() = default;
};

}  // namespace engine
