#pragma once

#include "engine/actions/ActionInstant.h"

namespace engine {

/// Removes its node from its parent at once. With cleanup the node's actions stop too, this one
/// among them; the action manager keeps it alive until its step returns.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool isNeedCleanUp);

    bool init(bool isNeedCleanUp);

    RemoveSelf* clone() const override;
    /// The same removal.
    RemoveSelf* reverse() const override;
    void update(float t) override;

protected:
    RemoveSelf() = default;

    bool _isNeedCleanUp = false;
};

}  // namespace engine
