// Counts every allocation of a benchmark program: include this header in exactly one source of the
// program (it replaces the global operator new and delete) and read benchAllocations() before and
// after the measured loop.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long>& benchAllocationCounter()
{
    static std::atomic<long> counter { 0 };
    return counter;
}

// The allocations made so far by the whole program.
inline long benchAllocations()
{
    return benchAllocationCounter().load(std::memory_order_relaxed);
}

// The replaced operators pair malloc with free, which GCC cannot see through once the standard
// library's allocators are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    benchAllocationCounter().fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
