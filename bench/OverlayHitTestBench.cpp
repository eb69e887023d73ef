// The interactive overlay's point test, which runs for every touch over the player: the web view
// asks the page's script interface whether the point lies in one of the page's active areas (50
// here, a generous page). The goal is well under 200 ns a touch, with no allocation: the counter
// "allocations" (per touch) must stay 0. Also the call into the page that the player controls make
// when they show or hide (a script evaluated in the page's context).
#include "playback/JSInterface.h"
#include "playback/WwUIWebView.h"

#include "AllocationCounting.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::shared_ptr<WwUIWebView> overlayWithAreas(int count)
{
    auto webView = std::make_shared<WwUIWebView>(gfx::Rect { 0, 0, 1024, 576 });
    auto page = std::make_shared<JSInterface>(std::weak_ptr<av::Player>(), "EP1");
    std::string areas = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            areas += ",";
        // A grid of 10 x 5 cards, 80 x 40 points, 20 points apart.
        areas += "{\"x\":" + std::to_string(20 + (i % 10) * 100) + ",\"y\":" + std::to_string(20 + (i / 10) * 60) + ",\"width\":80,\"height\":40}";
    }
    page->setActiveArea(areas + "]");
    webView->setActiveAreaChecker(page);
    return webView;
}

void BM_OverlayHitTest(benchmark::State& state, gfx::Point point)
{
    auto webView = overlayWithAreas(50);
    const ui::View& view = *webView;
    long before = benchAllocations();
    for (auto _ : state) {
        bool inside = view.pointInside(point);
        benchmark::DoNotOptimize(inside);
    }
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(benchAllocations() - before), benchmark::Counter::kAvgIterations);
}
// A touch between the cards passes every area; one on the last card finds it last.
BENCHMARK_CAPTURE(BM_OverlayHitTest, miss, gfx::Point { 10, 10 });
BENCHMARK_CAPTURE(BM_OverlayHitTest, lastArea, gfx::Point { 960, 280 });

void BM_OverlayControlVisibilityCall(benchmark::State& state)
{
    auto webView = std::make_shared<WwUIWebView>(gfx::Rect { 0, 0, 1024, 576 });
    webView->loadHTMLString("<script>var WNG = { shown: 0, playerBuiltInControl: function (visible) { WNG.shown += visible ? 1 : 0; } };</script>");
    // The page's script runs when its markup arrives; the load itself finishes on the run loop.
    bool visible = false;
    for (auto _ : state) {
        visible = !visible;
        benchmark::DoNotOptimize(webView->evaluateScript(visible ? "WNG.playerBuiltInControl(true);" : "WNG.playerBuiltInControl(false);"));
    }
    webView->clearScriptCalls();
}
BENCHMARK(BM_OverlayControlVisibilityCall);

} // namespace
