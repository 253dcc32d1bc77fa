#pragma once

#include "engine/core/Ref.h"

namespace audio {

/// Interpolation types.
inline constexpr int kIT_Linear = 0;
inline constexpr int kIT_SCurve = 1;
inline constexpr int kIT_Exponential = 2;

/// A value moving from start to end as t runs from 0 to 1, along a line, an S-curve or an
/// exponential curve.
class CDFloatInterpolator : public engine::Ref {
public:
    /// Autoreleased.
    static CDFloatInterpolator* create(int type, float startVal, float endVal);

    float interpolate(float t) const;

    int interpolationType = kIT_Linear;
    float start = 0.0f;
    float end = 0.0f;

private:
    CDFloatInterpolator() = default;
};

}  // namespace audio
