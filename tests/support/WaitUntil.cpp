/*
 * Polls a condition once a millisecond until it holds or the hang guard, timed on the steady
 * clock, runs out.
 */
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <thread>

bool waitUntil(const std::function<bool()>& condition) {
    const auto guard = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(kHangGuardSeconds));
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= guard) {
            // A final check, so work that finished during the last sleep still counts.
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
