// Counts every heap allocation the program makes through operator new, so that a benchmark can
// report the allocations of its steady state. It replaces the global operators, so exactly one
// source file of a program includes it.
//
// Every replacement is kept out of line: once a delete is inlined at a call site the optimiser
// sees free() on a pointer that came from operator new, and calls the pair mismatched. Called as
// functions, each new meets its matching delete, and inside them malloc meets free.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {
namespace detail {

inline std::atomic<long long> heapAllocationCount{0};

inline void* countedAllocation(std::size_t size) noexcept {
    heapAllocationCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

inline void* countedAlignedAllocation(std::size_t size, std::align_val_t alignment) noexcept {
    heapAllocationCount.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a whole number of alignments.
    const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded);
}

}  // namespace detail

// The number of allocations made so far; a benchmark reports the difference around its work.
inline long long heapAllocations() {
    return detail::heapAllocationCount.load(std::memory_order_relaxed);
}

}  // namespace bench

#define BENCH_HEAP_OPERATOR __attribute__((noinline))

BENCH_HEAP_OPERATOR void* operator new(std::size_t size) {
    if (void* memory = bench::detail::countedAllocation(size)) {
        return memory;
    }
    throw std::bad_alloc();
}
BENCH_HEAP_OPERATOR void* operator new[](std::size_t size) {
    if (void* memory = bench::detail::countedAllocation(size)) {
        return memory;
    }
    throw std::bad_alloc();
}
BENCH_HEAP_OPERATOR void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return bench::detail::countedAllocation(size);
}
BENCH_HEAP_OPERATOR void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return bench::detail::countedAllocation(size);
}
BENCH_HEAP_OPERATOR void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = bench::detail::countedAlignedAllocation(size, alignment)) {
        return memory;
    }
    throw std::bad_alloc();
}
BENCH_HEAP_OPERATOR void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* memory = bench::detail::countedAlignedAllocation(size, alignment)) {
        return memory;
    }
    throw std::bad_alloc();
}
BENCH_HEAP_OPERATOR void* operator new(std::size_t size, std::align_val_t alignment,
                                       const std::nothrow_t&) noexcept {
    return bench::detail::countedAlignedAllocation(size, alignment);
}
BENCH_HEAP_OPERATOR void* operator new[](std::size_t size, std::align_val_t alignment,
                                         const std::nothrow_t&) noexcept {
    return bench::detail::countedAlignedAllocation(size, alignment);
}

BENCH_HEAP_OPERATOR void operator delete(void* memory) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete[](void* memory) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete(void* memory, std::align_val_t,
                                         const std::nothrow_t&) noexcept {
    std::free(memory);
}
BENCH_HEAP_OPERATOR void operator delete[](void* memory, std::align_val_t,
                                           const std::nothrow_t&) noexcept {
    std::free(memory);
}

#undef BENCH_HEAP_OPERATOR
