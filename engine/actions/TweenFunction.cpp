/*
 * At rate 2, tweenEaseOut maps 0.25 to 0.5, and tweenEaseInOut maps 0.25 to 0.125 and 0.75 to
 * 0.875.
 */
#include "engine/actions/TweenFunction.h"

#include <cmath>

namespace engine {

float tweenEaseOut(float t, float rate) {
    return powf(t, 1.0f / rate);
}

float tweenEaseInOut(float t, float rate) {
    t *= 2.0f;
    if (t < 1.0f) {
        return 0.5f * powf(t, rate);
    }
    return 1.0f - 0.5f * powf(2.0f - t, rate);
}

}  // namespace engine
