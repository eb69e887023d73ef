// The show page's steps after its full content arrives (lists, seasons, tabs, ad value, page view)
// for a show of N seasons of 50 episodes and 7.5 N social items: 40 seasons (2,000 episodes, 300
// social items) should stay under 2 ms, growing linearly with N.
#include "content/QMShow.h"
#include "platform/foundation/RunLoop.h"
#include "show/CRVNShowController.h"

#include <benchmark/benchmark.h>

#include <string>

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
    for (auto _ : state) {
        state.PauseTiming();
        auto page = newPage();
        state.ResumeTiming();
        page->contentDidLoad(content, fnd::RunLoop::main().now());
        benchmark::DoNotOptimize(page->extraItems().data());
    }
    state.SetComplexityN(seasons);
}
BENCHMARK(BM_ShowPageContentDidLoad)->RangeMultiplier(2)->Range(5, 40)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

} // namespace
