// The show page's steps after its full content arrives (lists, seasons, tabs, ad value, page view)
// for a show of N seasons of 50 episodes and 7.5 N social items: 40 seasons (2,000 episodes, 300
// social items) should stay under 2 ms, growing linearly with N. Between pages the main queue runs
// what is ready, as the application's does: a page's replies (the curated news request holds the
// page until its reply has run) land and let it go. `pages_kept` counts the pages made that are
// still alive at the end: a few with replies on their way, not one for each page made.
#include "content/QMShow.h"
#include "platform/foundation/RunLoop.h"
#include "show/CRVNShowController.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::shared_ptr<QMShow> showOf(int seasons)
{
    auto seasonList = nlohmann::json::array();
    for (int n = 1; n <= seasons; ++n) {
        auto episodes = nlohmann::json::array();
        for (int e = 1; e <= 50; ++e) {
            // No video id on the first episode, so that the ad value asks no server.
            std::string id = n == 1 && e == 1 ? "" : "QMB" + std::to_string(n * 100 + e);
            episodes.push_back({ { "partner_api_id", id }, { "name", "Episode " + std::to_string(e) }, { "num", e } });
        }
        seasonList.push_back({ { "num", n }, { "episodes", episodes } });
    }
    auto social = nlohmann::json::array();
    const char* kinds[] { "tweet", "gallery", "promo", "instagram" };
    for (int i = 0; i < seasons * 15 / 2; ++i)
        social.push_back({ { "type", kinds[i % 4] }, { "id", "social-" + std::to_string(i) } });
    social.push_back({ { "type", "gleamwort" }, { "settings", { { "url", "https://news.invalid/list" } } } });
    return std::make_shared<QMShow>(nlohmann::json { { "id", "bench" }, { "partner_api_id", "QMSB" }, { "name", "Bench Show" },
        { "seasons", seasonList }, { "shortform", { { "videos", { { { "partner_api_id", "QMB1" } } } } } }, { "social_feed", social } });
}

void BM_ShowPageContentDidLoad(benchmark::State& state)
{
    const auto seasons = static_cast<int>(state.range(0));
    auto content = showOf(seasons);
    auto newPage = [] {
        auto page = std::make_shared<CRVNShowController>();
        page->setContentView(std::make_shared<ui::View>());
        page->loadContent();
        return page;
    };
    // The shared services (content store, telemetry, ad client) start up outside the measurement.
    newPage()->contentDidLoad(content, fnd::RunLoop::main().now());
    std::vector<std::weak_ptr<CRVNShowController>> made;
    for (auto _ : state) {
        state.PauseTiming();
        fnd::RunLoop::main().runReady();
        auto page = newPage();
        made.push_back(page);
        state.ResumeTiming();
        page->contentDidLoad(content, fnd::RunLoop::main().now());
        benchmark::DoNotOptimize(page->extraItems().data());
    }
    state.SetComplexityN(seasons);
    state.counters["pages_kept"] = static_cast<double>(std::count_if(made.begin(), made.end(), [](const auto& page) { return !page.expired(); }));
}
BENCHMARK(BM_ShowPageContentDidLoad)->RangeMultiplier(2)->Range(5, 40)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

} // namespace
