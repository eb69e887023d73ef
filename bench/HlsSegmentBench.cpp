// The two costs of the HLS streams: the player reading one 6 s segment of the middle variant (the
// demuxed packets and the ID3 tag of the live stream; goal under 5 ms), and the local services making
// one (goal under 150 ms, so that the service stays 40 times ahead of real time). Also the making of
// a home preview clip (4 s, 640 x 360), which every whole-application run pays for at its start: the
// item's picture in motion against the test pattern it replaced (goal: within 2x of the pattern).
#include "platform/av/ID3Tag.h"
#include "platform/av/SegmentReader.h"
#include "tools/local_services/HlsStreams.h"

#include <benchmark/benchmark.h>

namespace {

const qmlocal::SampleCatalogue& catalogue()
{
    static const auto loaded = qmlocal::SampleCatalogue::load(qmlocal::SampleCatalogue::defaultDirectory(), { "http://images.test", "http://vp.test", "http://web.test" });
    if (!loaded.ok())
        std::abort();
    return loaded.value();
}

constexpr int64_t kMiddleBandwidth = 2500000;

void BM_ReadLiveSegmentWithItsID3Tag(benchmark::State& state)
{
    qmlocal::HlsStreams streams(catalogue());
    auto segment = streams.segment("QMLIVE01", kMiddleBandwidth, 12);
    if (!segment.ok() || !segment.value()) {
        state.SkipWithError("the segment could not be made");
        return;
    }
    const std::string& bytes = *segment.value();
    for (auto _ : state) {
        auto read = av::SegmentReader::read(bytes);
        if (!read.ok() || read.value().metadata().empty()) {
            state.SkipWithError("the segment could not be read");
            return;
        }
        auto tag = av::ID3Tag::parse(read.value().metadata().front().data);
        benchmark::DoNotOptimize(tag);
        benchmark::DoNotOptimize(read.value().packets().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadLiveSegmentWithItsID3Tag)->Unit(benchmark::kMillisecond);

void BM_MakeLiveSegment(benchmark::State& state)
{
    qmlocal::HlsStreams streams(catalogue());
    auto recipe = streams.segmentRecipe("QMLIVE01", kMiddleBandwidth, 12);
    if (!recipe) {
        state.SkipWithError("no such segment");
        return;
    }
    for (auto _ : state) {
        auto made = qmlocal::makeSegment(*recipe);
        if (!made.ok()) {
            state.SkipWithError(made.error().localizedDescription().c_str());
            return;
        }
        benchmark::DoNotOptimize(made.value().size());
    }
}
BENCHMARK(BM_MakeLiveSegment)->Unit(benchmark::kMillisecond);

// Argument 1: the clip as served (the picture in motion); 0: the same clip with the test pattern.
void BM_MakePreviewClip(benchmark::State& state)
{
    qmlocal::SegmentRecipe recipe;
    recipe.width = 640;
    recipe.height = 360;
    recipe.duration = qmlocal::kPreviewClipSeconds;
    recipe.label = "lantern-bay-preview";
    if (state.range(0))
        recipe.artwork = qmlocal::SegmentRecipe::Artwork { "/featured/lantern-bay", "lantern-bay" };
    for (auto _ : state) {
        auto made = qmlocal::makeSegment(recipe);
        if (!made.ok()) {
            state.SkipWithError(made.error().localizedDescription().c_str());
            return;
        }
        benchmark::DoNotOptimize(made.value().size());
    }
}
BENCHMARK(BM_MakePreviewClip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
