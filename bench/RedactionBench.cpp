#include "tracking/QMTRequestReport.h"

#include <benchmark/benchmark.h>

#include <string>

// Cost of redacting a text of `state.range(0)` bytes: an authorize grant whose session key takes
// the whole length, and a form of short fields, every other one a secret. Both grow in proportion
// to the length (the complexity reported should be linear).
static void BM_RedactLongSessionKey(benchmark::State& state)
{
    const auto length = static_cast<size_t>(state.range(0));
    const std::string text = R"({"uplynkData":{"sessionKey":"pbs=)" + std::string(length, 'k') + R"("}})";
    for (auto _ : state)
        benchmark::DoNotOptimize(QMTRequestReport::redactSecrets(text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RedactLongSessionKey)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity();

static void BM_RedactManyFields(benchmark::State& state)
{
    const auto length = static_cast<size_t>(state.range(0));
    std::string text;
    while (text.size() < length)
        text += "&token=t0k&brand=002";
    for (auto _ : state)
        benchmark::DoNotOptimize(QMTRequestReport::redactSecrets(text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RedactManyFields)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity();
