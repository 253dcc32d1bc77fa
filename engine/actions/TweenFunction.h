#pragma once

namespace engine {

/// powf(t, 1 / rate): fast at the start, slow at the end. Maps 0 to 0 and 1 to 1 for a positive
/// rate.
float tweenEaseOut(float t, float rate);
/// A rate-power ease-in up to (0.5, 0.5) and the mirrored ease-out after it.
float tweenEaseInOut(float t, float rate);

}  // namespace engine
