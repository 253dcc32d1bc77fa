#pragma once

#include <chrono>

#include "bench/support/HeapCounter.h"

namespace bench {

/// The time and the heap allocations of one arm of a benchmark, summed over every measured run.
/// It brings in HeapCounter.h, which counts the allocations, so only one source file of a
/// program includes it.
struct Timing {
    double seconds = 0;
    long long allocations = 0;

    template <class F>
    void measure(F&& work) {
        const long long before = heapAllocations();
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += heapAllocations() - before;
    }
};

}  // namespace bench
