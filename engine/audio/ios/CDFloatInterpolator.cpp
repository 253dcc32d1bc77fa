/*
 * Maps t to a value between start and end along the curve its type picks. Any t at or past 1
 * answers end exactly, and an unknown type answers 0.
 */
#include "engine/audio/ios/CDFloatInterpolator.h"

#include <cmath>
#include <new>

namespace audio {

CDFloatInterpolator* CDFloatInterpolator::create(int type, float startVal, float endVal) {
    auto* interpolator = new (std::nothrow) CDFloatInterpolator();
    if (interpolator) {
        interpolator->interpolationType = type;
        interpolator->start = startVal;
        interpolator->end = endVal;
    }
    return engine::autoreleasedOrNull(interpolator, interpolator != nullptr);
}

float CDFloatInterpolator::interpolate(float t) const {
    if (t >= 1.0f) {
        return end;
    }
    switch (interpolationType) {
        case kIT_Linear:
            return start + t * (end - start);
        case kIT_SCurve: {
            // This is smoothstep: t = 0.25 gives 0.0625 * 2.5 = 0.15625, so a move from 0 to 10
            // yields about 1.56.
            const float curved = t * t * (3.0f - 2.0f * t);
            return start + curved * (end - start);
        }
        case kIT_Exponential:
            if (end > start) {
                // Without this check the formula at t = 0 gives 2^-10 - 0.001, about -0.0000234 of
                // the span, rather than exactly start.
                if (t == 0.0f) {
                    return start;
                }
                return start + (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f) * (end - start);
            }
            // Falling or equal ends ease out instead. For example, t = 0.5 from 10 to 0 gives 10 -
            // 10 * (1 - 2^-5) = 0.3125.
            return start + (end - start) * (1.0f - std::pow(2.0f, -10.0f * t));
        default:
            return 0.0f;
    }
}

}  // namespace audio
