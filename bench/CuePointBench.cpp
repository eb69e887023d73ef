// One periodic update of the composite player view with ten mid-roll points and no cue due: the
// delegate relay, the cue scan, the controls' time and the end check. The allocations per update
// are reported as a counter (the scan itself should add none).
#include "playback/CRVNVideoPlayer.h"

#include "AllocationCounting.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_PeriodicUpdateWithTenPoints(benchmark::State& state)
{
    auto view = CRVNVideoPlayer::create();
    view->setScrubMiddlePoints(std::make_shared<const std::vector<double>>(std::vector<double> { 1000, 900, 800, 700, 600, 500, 400, 300, 200, 100 }), nullptr);
    const long before = benchAllocations();
    long updates = 0;
    for (auto _ : state) {
        view->videoPeriodicUpdate();
        ++updates;
    }
    state.counters["allocations_per_update"] = updates ? double(benchAllocations() - before) / double(updates) : 0;
}
BENCHMARK(BM_PeriodicUpdateWithTenPoints);

void BM_CueScanWithTenPoints(benchmark::State& state)
{
    std::vector<CRVNAdMiddlePoint> points;
    CRVNAdMiddlePoint::placePoints(points, { 1000, 900, 800, 700, 600, 500, 400, 300, 200, 100 }, nullptr);
    const long before = benchAllocations();
    long scans = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CRVNAdMiddlePoint::takePointToFire(points, 50));
        ++scans;
    }
    state.counters["allocations_per_scan"] = scans ? double(benchAllocations() - before) / double(scans) : 0;
}
BENCHMARK(BM_CueScanWithTenPoints);

} // namespace
