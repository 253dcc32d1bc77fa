#pragma once

#include <functional>

/// Runs the scenario on a thread of its own and returns once it has ended. A scenario still
/// running when the hang guard (kHangGuardSeconds) runs out fails the current test and ends the
/// test program at once: its threads are stuck, often holding locks that whatever came next
/// would need, so nothing after it could run. A scenario that may hang is therefore a test of
/// its own, which ctest runs as a program of its own.
void runUnderHangGuard(const std::function<void()>& scenario);
