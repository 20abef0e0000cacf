#pragma once
// Counts the allocations a program makes through operator new, so tests and benchmarks can
// show that a path allocates nothing (or nothing large). Linked only into the programs that
// ask for it: it replaces the global operator new.

#include <cstddef>

long long AllocationCount();
// The largest single allocation since the last reset.
std::size_t LargestAllocation();
void ResetLargestAllocation();
