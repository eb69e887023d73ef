// Building the catalogue model from the content server's JSON text: 200 shows of 50 episodes each
// (with images, social items and the usual text fields), against plain nlohmann::json parsing of the
// same text. Both report bytes per second of JSON text.
#include "content/QMParser.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

nlohmann::json visualAsset(const std::string& base)
{
    return { { "v1x", base + ".jpg" }, { "v2x", base + "@2x.jpg" }, { "v3x", base + "@3x.jpg" } };
}

// Both benchmarks call this before their timed loop, so neither the building nor the dump of the
// text counts in their times.
const std::string& catalogueText()
{
    // Built by the first call and kept until the program ends, so the returned reference stays
    // valid and both benchmarks parse the same bytes.
    static const std::string text = [] {
        constexpr int kShows = 200;
        constexpr int kSeasons = 5;
        constexpr int kEpisodesPerSeason = 10;
        auto shows = nlohmann::json::array();
        for (int s = 0; s < kShows; ++s) {
            std::string showId = "show-" + std::to_string(s);
            auto seasons = nlohmann::json::array();
            for (int n = 1; n <= kSeasons; ++n) {
                auto episodes = nlohmann::json::array();
                for (int e = 1; e <= kEpisodesPerSeason; ++e) {
                    std::string episodeId = showId + "-s" + std::to_string(n) + "e" + std::to_string(e);
                    // The number in partner_api_id is unique because n * 100 + e stays between 101
                    // and 510, below the 1000 that separates two shows: show 3, season 2, episode
                    // 10 gives QZVT3210. More than 9 seasons, or 100 or more episodes in a season,
                    // could make ids collide. Episodes 3, 6 and 9 of a season get accesslevel "1",
                    // the other seven "0".
                    episodes.push_back({
                        { "id", episodeId }, { "name", "Episode " + std::to_string(e) }, { "num", e }, { "season_num", n },
                        { "description", "The crew works through the night while the city sleeps, and nothing goes to plan." },
                        { "url", "https://video.example.com/" + episodeId + ".m3u8" }, { "duration", 2640.5 },
                        { "tags", "drama,night" }, { "tvrating", "TV-14" }, { "availdate", "2017-05-01T00:00:00.000-0400" },
                        { "airdate", "2017-04-30T21:00:00.000-0400" }, { "expdate", "2018-05-01T00:00:00.000-0400" },
                        { "accesslevel", e % 3 == 0 ? "1" : "0" }, { "partner_api_id", "QZVT" + std::to_string(s * 1000 + n * 100 + e) },
                        { "genre", "Drama" }, { "api_endpoint", "/videos/" + episodeId },
                        { "thumbnail", visualAsset("https://img.example.com/" + episodeId) },
                    });
                }
                // episodes_count has to match the length of the episodes array, so both come from
                // the same constant.
                seasons.push_back({ { "num", n }, { "episodes_count", kEpisodesPerSeason }, { "episodes", episodes } });
            }
            shows.push_back({
                { "id", showId }, { "name", "Show " + std::to_string(s) }, { "partner_api_id", "SHOW" + std::to_string(s) },
                { "accesslevel", "1" }, { "genre", "Drama" }, { "tunein", "Fridays 9/8c" }, { "api_endpoint", "/shows/" + showId },
                { "description", "A drama about the people who keep the city running after dark." },
                { "poster_phone_image", visualAsset("https://img.example.com/" + showId + "-phone") },
                { "poster_tablet_image", visualAsset("https://img.example.com/" + showId + "-tablet") },
                { "seasons", seasons },
                { "social_feed", { { { "type", "tweet" }, { "url_id", "8800" + std::to_string(s) } }, { { "type", "gleamwort" }, { "settings", { { "url", "https://news.example.com/?show=" + showId } } } } } },
            });
        }
        return nlohmann::json { { "shows", shows } }.dump();
    }();
    return text;
}

void BM_PlainJsonParse(benchmark::State& state)
{
    const auto& text = catalogueText();
    for (auto _ : state) {
        // With exceptions off, a syntax error would yield a discarded value instead of a throw.
        // The value is destroyed at the end of each pass, so freeing the tree is timed too.
        auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        benchmark::DoNotOptimize(value);
    }
    // The library divides this total by the measured time; the casts make the product 64 bits
    // wide.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMillisecond);

void BM_ContentModelFromJsonText(benchmark::State& state)
{
    const auto& text = catalogueText();
    size_t episodes = 0;
    for (auto _ : state) {
        // Parsed again in every pass, so this time includes what BM_PlainJsonParse measures alone;
        // the difference between the two is the cost of the model.
        auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        auto shows = QMParser::parseShowsFromArray(QMParser::valueForKey(value, "shows"));
        // Reset in each pass, so the counter reports one catalogue and does not grow with the
        // number of iterations.
        episodes = 0;
        for (const auto& show : shows)
            episodes += static_cast<size_t>(show->numberOfEpisodes());
        benchmark::DoNotOptimize(shows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    // For comparison, the text holds 200 * 5 * 10 = 10,000 episodes.
    state.counters["episodes"] = static_cast<double>(episodes);
}
BENCHMARK(BM_ContentModelFromJsonText)->Unit(benchmark::kMillisecond);

} // namespace
