// The content store with a catalogue of 200 shows of 50 episodes each (and 100 movies): building the
// catalogue from the parsed search-index reply as the launch load does (the model objects, the
// episode entries and the look-up indexes), and look-ups by id, which should not grow with the
// catalogue (the look-up benchmarks run over 10 to 200 shows and report their complexity).
#include "config/CRVNEnvironment.h"
#include "content/QMDataMediator.h"
#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kEpisodesPerShow = 50;
constexpr int kMovies = 100;

std::string episodeId(int show, int episode)
{
    return "QZVT" + std::to_string(show * 1000 + episode);
}

nlohmann::json searchIndex(int shows)
{
    auto showList = nlohmann::json::array();
    for (int s = 0; s < shows; ++s) {
        auto episodes = nlohmann::json::array();
        for (int e = 0; e < kEpisodesPerShow; ++e) {
            episodes.push_back({
                { "id", "e" + std::to_string(s) + "-" + std::to_string(e) }, { "name", "Episode " + std::to_string(e) },
                { "num", e + 1 }, { "season_num", 1 }, { "duration", 2640.5 }, { "accesslevel", e % 3 == 0 ? "1" : "0" },
                { "partner_api_id", episodeId(s, e) }, { "tvrating", "TV-14" }, { "availdate", "2017-05-01T00:00:00.000-0400" },
                { "thumbnail", { { "v1x", "https://img.example.com/" + episodeId(s, e) + ".jpg" } } },
            });
        }
        showList.push_back({
            { "id", "s" + std::to_string(s) }, { "name", "Show " + std::to_string(s) }, { "partner_api_id", "SHOW" + std::to_string(s) },
            { "accesslevel", "1" }, { "api_endpoint", "/api/shows/s" + std::to_string(s) },
            { "seasons", nlohmann::json::array({ { { "num", 1 }, { "episodes_count", kEpisodesPerShow }, { "episodes", episodes } } }) },
        });
    }
    auto movies = nlohmann::json::array();
    for (int m = 0; m < kMovies; ++m)
        movies.push_back({ { "id", "m" + std::to_string(m) }, { "name", "Movie " + std::to_string(m) }, { "partner_api_id", "MOVIE" + std::to_string(m) } });
    return { { "shows", showList }, { "movies", movies } };
}

std::unique_ptr<QMDataMediator> makeMediator()
{
    return std::make_unique<QMDataMediator>(CRVNEnvironment(nlohmann::json::object()), fnd::UserDefaults::standardUserDefaults());
}

void load(QMDataMediator& mediator, const nlohmann::json& reply)
{
    auto catalogue = QMDataMediator::catalogueFromSearchIndex(reply);
    mediator.setAllContentArray(std::move(catalogue.allContent));
    mediator.setMoviesAndShowsArray(std::move(catalogue.moviesAndShows));
}

// Most of this is checking the artwork URL of each episode (one parse a URL, no copy unless it needs
// escaping). Goal: a catalogue of 3,000 shows holds the main thread under 50 ms, that is these 200
// shows (10,000 episodes) under 3.3 ms.
void BM_CatalogueFromSearchIndex(benchmark::State& state)
{
    auto reply = searchIndex(200);
    auto mediator = makeMediator();
    for (auto _ : state) {
        load(*mediator, reply);
        benchmark::DoNotOptimize(mediator->allContentArray().data());
    }
    state.counters["items"] = static_cast<double>(mediator->allContentArray().size());
}
BENCHMARK(BM_CatalogueFromSearchIndex)->Unit(benchmark::kMillisecond);

// One look-up of each kind per iteration, for ids spread over the whole catalogue (the last show's
// episodes included) and one that is missing.
void BM_LookUpsById(benchmark::State& state)
{
    int shows = static_cast<int>(state.range(0));
    auto mediator = makeMediator();
    load(*mediator, searchIndex(shows));
    std::vector<std::optional<std::string>> ids;
    for (int s = 0; s < shows; s += std::max(1, shows / 10))
        ids.emplace_back(episodeId(s, kEpisodesPerShow - 1));
    ids.emplace_back(episodeId(shows - 1, kEpisodesPerShow - 1));
    ids.emplace_back("MOVIE" + std::to_string(kMovies - 1));
    ids.emplace_back("MISSING");
    size_t next = 0;
    for (auto _ : state) {
        const auto& id = ids[next];
        next = (next + 1) % ids.size();
        benchmark::DoNotOptimize(mediator->searchVideoWithId(id));
        benchmark::DoNotOptimize(mediator->searchContentWithId(id));
        benchmark::DoNotOptimize(mediator->getContentWithId(id));
    }
    state.SetComplexityN(static_cast<int64_t>(mediator->allContentArray().size()));
}
BENCHMARK(BM_LookUpsById)->RangeMultiplier(2)->Range(10, 200)->Complexity(benchmark::o1);

} // namespace
