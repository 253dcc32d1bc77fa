#pragma once

#include <functional>

/// How long a test waits for another thread's work before it counts the work as hung. A guard
/// only: a verdict never rests on it, so it is far longer than the work takes on a busy machine.
inline constexpr double kHangGuardSeconds = 60.0;

/// Polls the condition until it holds; false only when the hang guard runs out first.
bool waitUntil(const std::function<bool()>& condition);
