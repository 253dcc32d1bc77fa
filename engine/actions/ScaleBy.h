#pragma once

#include "engine/actions/ScaleTo.h"

namespace engine {

/// Scales its node by factors of the scale it has when the action starts.
class ScaleBy : public ScaleTo {
public:
    /// The same factor for X, Y and Z.
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    /// Scales by the inverse factors.
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    ScaleBy() = default;
};

}  // namespace engine
