/*
 * Times one page-view event on a tracker that already holds 100, 1,000 or 10,000 of them. The
 * application data directory is first moved to a new temporary one, then a tracker is built over
 * cleared storage and filled through the same call that is timed later. The tracker must be gone
 * before that directory is removed.
 */
#include "config/CRVNEnvironmentTelemetry.h"
#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Cost of tracking one event, stored queue included, with `state.range(0)` events already queued.
// The queue is built afresh (outside the timing) every 1,000 events so that it stays near its size.
static void BM_TrackOneEventWithQueued(benchmark::State& state)
{
    // mkdtemp replaces the X's in this array, so it must be writable, and `directory` points into
    // it until the final removal.
    char pattern[] = "/tmp/qm-telemetry-bench-XXXXXX";
    const char* directory = ::mkdtemp(pattern);
    if (!directory) {
        state.SkipWithError("no temporary directory");
        return;
    }
    fnd::setApplicationDataDirectory(directory);
    fnd::testing::ManualRunLoop loop;
    CRVNEnvironmentTelemetry telemetry(nlohmann::json { { "analyticsInfo",
        { { "telemetry", { { "endpoint", "http://127.0.0.1:9/events" }, { "datamodel_version", "2.3" }, { "app_environment", "qa" } } } } } });
    const nlohmann::json page { { "page_name", "crv:home" }, { "page_type", "home" } };
    const auto queued = state.range(0);

    std::unique_ptr<QMTelemetryTracker> tracker;
    auto fill = [&] {
        // The old tracker ends before its storage is cleared, so nothing it writes on the way out
        // can reach the next one.
        tracker.reset();
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QMTelemetryTracker::kAppEventsQueueKey);
        defaults.synchronize();
        std::filesystem::remove(QMTelemetryTracker::appEventsJournalPath());
        tracker = std::make_unique<QMTelemetryTracker>(telemetry, defaults);
        for (int64_t i = 0; i < queued; ++i)
            tracker->trackPageEventWithCode(QMTPageEventCodePageView, page);
    };
    fill();
    int64_t sinceFill = 0;
    for (auto _ : state) {
        // With 100 queued and none leaving, the timed calls see 100 up to 1,099 events before the
        // refill.
        if (sinceFill == 1000) {
            state.PauseTiming();
            fill();
            sinceFill = 0;
            state.ResumeTiming();
        }
        tracker->trackPageEventWithCode(QMTPageEventCodePageView, page);
        ++sinceFill;
    }
    tracker.reset();
    std::filesystem::remove_all(directory);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackOneEventWithQueued)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
