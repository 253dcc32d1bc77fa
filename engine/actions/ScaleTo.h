#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Scales its node to a size, each axis from wherever it stands when the action starts.
class ScaleTo : public ActionInterval {
public:
    /// The same scale for X, Y and Z.
    static ScaleTo* create(float duration, float s);
    /// Separate X and Y scales; the Z scale is driven to 1.
    static ScaleTo* create(float duration, float sx, float sy);

    bool initWithDuration(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    /// Null: a scale to a size has no reverse.
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;

    float _startScaleX = 0.0f;
    float _startScaleY = 0.0f;
    float _startScaleZ = 0.0f;
    float _endScaleX = 0.0f;
    float _endScaleY = 0.0f;
    float _endScaleZ = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

}  // namespace engine
