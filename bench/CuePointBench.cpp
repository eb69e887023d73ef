// One periodic update of the composite player view with ten mid-roll points and no cue due: the
// delegate relay, the cue scan, the controls' time and the end check. The allocations per update
// are reported as a counter (the scan itself should add none).
#include "playback/CRVNVideoPlayer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations { 0 };

} // namespace

// The replaced operators pair malloc with free, which GCC cannot see through once the standard
// library's allocators are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

void BM_PeriodicUpdateWithTenPoints(benchmark::State& state)
{
    auto view = CRVNVideoPlayer::create();
    view->setScrubMiddlePoints({ 1000, 900, 800, 700, 600, 500, 400, 300, 200, 100 }, nullptr);
    const long before = g_allocations.load();
    long updates = 0;
    for (auto _ : state) {
        view->videoPeriodicUpdate();
        ++updates;
    }
    state.counters["allocations_per_update"] = updates ? double(g_allocations.load() - before) / double(updates) : 0;
}
BENCHMARK(BM_PeriodicUpdateWithTenPoints);

void BM_CueScanWithTenPoints(benchmark::State& state)
{
    std::vector<CRVNAdMiddlePoint> points;
    CRVNAdMiddlePoint::placePoints(points, { 1000, 900, 800, 700, 600, 500, 400, 300, 200, 100 }, nullptr);
    const long before = g_allocations.load();
    long scans = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CRVNAdMiddlePoint::takePointToFire(points, 50));
        ++scans;
    }
    state.counters["allocations_per_scan"] = scans ? double(g_allocations.load() - before) / double(scans) : 0;
}
BENCHMARK(BM_CueScanWithTenPoints);

} // namespace
