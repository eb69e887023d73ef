// What the launch spends on the effect preload (loadAllEffects): the flare's 16 frames, the 2x
// screen's variant of each decoded and kept. Decoding them eagerly on the main thread was about half
// of the launch's own work; the preload now hands the decoding to a worker and returns.
//
// Goal: the main thread's share of the preload under 1 % of the decoding it used to do
// (BM_LaunchPreloadOnTheMainThread against BM_DecodingTheFlareFrames), the frames still decoded
// before the first show page can play them.
#include "home/CRVNEffectFactory.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"

#include <benchmark/benchmark.h>

namespace {

// The main thread's part: building the effect, which starts the decoding elsewhere. Waiting for the
// frames between iterations is not counted.
void BM_LaunchPreloadOnTheMainThread(benchmark::State& state)
{
    fnd::Device::currentDevice().reset();
    for (auto _ : state) {
        state.PauseTiming();
        gfx::Image::purgeNamedImages();
        state.ResumeTiming();
        CRVNEffectFlare flare;
        state.PauseTiming();
        benchmark::DoNotOptimize(flare.effectArray().size());
        state.ResumeTiming();
    }
}
// A fixed count: the decoding between iterations is untimed, so a time-based count would run far too long.
BENCHMARK(BM_LaunchPreloadOnTheMainThread)->Iterations(30)->Unit(benchmark::kMicrosecond);

// The decoding itself, wherever it runs: building the effect and taking its frames.
void BM_DecodingTheFlareFrames(benchmark::State& state)
{
    fnd::Device::currentDevice().reset();
    size_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gfx::Image::purgeNamedImages();
        state.ResumeTiming();
        CRVNEffectFlare flare;
        frames = flare.effectArray().size();
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_DecodingTheFlareFrames)->Unit(benchmark::kMicrosecond);

} // namespace
