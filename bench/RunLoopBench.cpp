#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>

// Cost of one main-queue dispatch: post from the loop's own thread and run.
static void BM_MainQueueDispatch(benchmark::State& state)
{
    auto& loop = fnd::RunLoop::main();
    long counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            loop.post([&counter] { ++counter; });
        loop.runReady();
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MainQueueDispatch);
