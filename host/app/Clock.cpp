/*
 * Serves frame time from either the monotonic system clock or a virtual refresh counter, switched
 * by an atomic flag. In virtual mode the time of day is computed from the counter, and sleeping
 * advances the counter instead of blocking, keeping each interval for takeRecordedSleeps.
 */
#include "host/app/Clock.h"

#include <time.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace host {

namespace {

// Virtual time starts well after zero so that a clock stepped back stays positive.
constexpr std::int64_t kVirtualEpochSeconds = 1000000;

std::atomic<bool> gVirtual{false};
std::atomic<std::int64_t> gVirtualRefreshes{0};

struct RecordedSleeps {
    std::mutex mutex;
    std::vector<double> intervals;
};

// Never destroyed: a thread still sleeping while the process exits records its sleep here.
RecordedSleeps& recordedSleeps() {
    static RecordedSleeps& sleeps = *new RecordedSleeps();
    return sleeps;
}

}  // namespace

bool Clock::getTimeOfDay(TimeOfDay* out) {
    if (!out) {
        return false;
    }
    if (gVirtual.load()) {
        // Seconds and microseconds both come from the whole refresh count, so steps never drift.
        const std::int64_t refreshes = gVirtualRefreshes.load();
        // Integer division truncates toward zero, so negative counts are floored below: -1 refresh
        // gives seconds -1 and within 59, that is 999999 s and 983333 us.
        std::int64_t seconds = refreshes / kRefreshesPerSecond;
        std::int64_t within = refreshes % kRefreshesPerSecond;
        if (within < 0) {
            within += kRefreshesPerSecond;
            seconds -= 1;
        }
        out->seconds = kVirtualEpochSeconds + seconds;
        // For example, 90 refreshes give seconds 1 and within 30, so 1000001 s and 500000 us.
        out->microseconds = within * 1000000 / kRefreshesPerSecond;
        return true;
    }
    timespec now{};
    // Monotonic time counts from an unspecified point, so only differences between readings are
    // meaningful.
    clock_gettime(CLOCK_MONOTONIC, &now);
    out->seconds = now.tv_sec;
    out->microseconds = now.tv_nsec / 1000;
    return true;
}

void Clock::setVirtual(bool isVirtual) {
    gVirtual.store(isVirtual);
}

bool Clock::isVirtual() {
    return gVirtual.load();
}

void Clock::advanceRefreshes(std::int64_t n) {
    gVirtualRefreshes.fetch_add(n);
}

std::int64_t Clock::virtualRefreshes() {
    return gVirtualRefreshes.load();
}

void Clock::setVirtualRefreshes(std::int64_t refreshes) {
    gVirtualRefreshes.store(refreshes);
}

void Clock::sleepForTimeInterval(double seconds) {
    // Zero, negative, NaN and infinite intervals return at once; the negated comparison makes NaN
    // fail the first test too.
    if (!(seconds > 0.0) || !std::isfinite(seconds)) {
        return;
    }
    if (gVirtual.load()) {
        // Rounded to whole refreshes: 0.1 s adds 6 refreshes, while 0.005 s adds 0 yet is still
        // recorded below.
        gVirtualRefreshes.fetch_add(std::llround(seconds * kRefreshesPerSecond));
        RecordedSleeps& sleeps = recordedSleeps();
        std::lock_guard<std::mutex> lock(sleeps.mutex);
        sleeps.intervals.push_back(seconds);
        return;
    }
    timespec interval{};
    interval.tv_sec = static_cast<time_t>(seconds);
    interval.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    // When a signal cuts nanosleep short it writes the time still left into interval, so each
    // retry sleeps only the remainder.
    while (nanosleep(&interval, &interval) != 0) {
    }
}

std::vector<double> Clock::takeRecordedSleeps() {
    RecordedSleeps& sleeps = recordedSleeps();
    std::lock_guard<std::mutex> lock(sleeps.mutex);
    // exchange returns the recorded intervals and leaves an empty list in one step under the lock.
    return std::exchange(sleeps.intervals, {});
}

}  // namespace host
