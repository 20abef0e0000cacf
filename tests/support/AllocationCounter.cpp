// The replaced global operator new and delete behind AllocationCounter.h.
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> s_allocations{0};
std::atomic<std::size_t> s_largestAllocation{0};

} // namespace

long long AllocationCount()
{
    return s_allocations.load(std::memory_order_relaxed);
}

std::size_t LargestAllocation()
{
    return s_largestAllocation.load(std::memory_order_relaxed);
}

void ResetLargestAllocation()
{
    s_largestAllocation.store(0, std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t largest = s_largestAllocation.load(std::memory_order_relaxed);
    while (size > largest && !s_largestAllocation.compare_exchange_weak(largest, size)) {
    }
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// GCC cannot see that the replaced operator new above hands out malloc memory.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop
