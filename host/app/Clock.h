#pragma once

#include <cstdint>
#include <vector>

namespace host {

/// A time of day: whole seconds and the microseconds within the second.
struct TimeOfDay {
    std::int64_t seconds = 0;
    std::int64_t microseconds = 0;
};

/// The clock that frame time steps are read from. Real mode follows the monotonic system clock;
/// virtual mode counts display refreshes (60 per second) and moves only when advanced, so that
/// tests and headless runs see exact, repeatable steps. Any thread may read, move and sleep on it,
/// also while the process exits: what it keeps is never destroyed.
class Clock {
public:
    static constexpr int kRefreshesPerSecond = 60;

    /// The current time of day; false (and nothing written) when out is null.
    static bool getTimeOfDay(TimeOfDay* out);

    /// Switches between virtual (true) and real (false) time. Real time is the default.
    static void setVirtual(bool isVirtual);
    static bool isVirtual();

    /// Virtual time moves on by n whole refreshes (n may be negative, for a clock going back).
    static void advanceRefreshes(std::int64_t n);
    /// The virtual time, in refreshes since the virtual epoch.
    static std::int64_t virtualRefreshes();
    static void setVirtualRefreshes(std::int64_t refreshes);

    /// Blocks the calling thread for the interval in real mode. In virtual mode it returns at
    /// once, moves virtual time on by the interval (in whole refreshes) and records it.
    static void sleepForTimeInterval(double seconds);
    /// The intervals slept in virtual mode since the last call, oldest first; clears the record.
    static std::vector<double> takeRecordedSleeps();
};

}  // namespace host
